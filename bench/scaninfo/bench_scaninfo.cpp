// Saving and loading scan information: synthetic results of 1,000,000 and
// 5,000,000 entries (10% folders, names of 12 to 40 units, 1% of the files
// with a preview region) are saved by the worker and loaded back into an
// empty store. Printed per size: save and load seconds, seconds per million
// entries, the file's size and the peak resident size. Aim: saving bound by
// the disk (under 5 s per million entries), loading well below a quick scan
// of a volume that holds as many files.
//
// With --ext4 FILES: an ext4 image of FILES one-byte files in 1,000 folders
// (mke2fs -d from a generated tree, made in --work FOLDER on the first run
// and kept for later runs) is quick-scanned into a store, the scan is saved,
// and loading the saved scan is timed against the quick scan and against
// sleuthkit's `fls -r -p` on the same image. Each time is the best of three
// runs (warm page cache); the ratios above 1 mean loading is faster.
//
//   bench_scaninfo [entries ...] [--dir FOLDER] [--ext4 FILES [--work FOLDER]]
#include "bench/common/bench_tools.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"
#include "scaninfo/scan_info_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString nameFor(std::uint32_t i, bool folder)
{
    QString base = QStringLiteral("entry_%1_").arg(i);
    const int length = 12 + static_cast<int>((i * 2654435761u) % 29);
    while (base.size() < length - 4)
        base += QChar(u'a' + static_cast<char16_t>(base.size() % 26));
    return folder ? base.left(length) : base.left(length - 4) + QStringLiteral(".jpg");
}

void fill(FoundEntryStore& store, std::uint32_t entries)
{
    ScanState& scan = GlobalAppInstance().scan;
    store.CreateResultRoot(kScannerFat);
    scan.FoundEntryCount = 1;
    scan.FoundFolderCount = 1;
    std::uint32_t folders = 0;
    for (std::uint32_t i = 1; i < entries; ++i) {
        FoundEntryRecord r;
        r.id = 100 + i;
        r.fsCode = kEntryFat;
        const bool folder = i % 10 == 1;
        r.parentId = folders == 0 ? 1 : 101 + ((i / 10) % folders) * 10;
        if (folder) {
            r.attributes = kAttrFolder;
            ++folders;
            ++scan.FoundFolderCount;
        } else {
            r.attributes = kAttrFile;
            r.size = 1000 + i % 100000;
            if (i % 100 == 7) {
                r.extraKind = kExtraPreviewRegion;
                r.previewRegion = std::make_shared<PreviewRegion>(PreviewRegion {16, 4096, 0, 0});
            }
            ++scan.FoundFileCount;
            scan.FoundBytes += r.size;
        }
        r.startLocation = i;
        store.AddFoundEntry(r, nameFor(i, folder), kScannerFat);
        ++scan.FoundEntryCount;
    }
    store.flushPending();
    store.takeTreeBatches();
}

std::unique_ptr<ThreadForSavingScanInfo> worker(std::shared_ptr<FoundEntryStore> store)
{
    auto w = std::make_unique<ThreadForSavingScanInfo>(std::move(store));
    w->captureState = [](ScanEngine&, scaninfo::ScanInfoFile& file, QString*) {
        file.header.FileSystemKind = kFamilyFat;
        return true;
    };
    w->restoreState = [](ScanEngine&, const scaninfo::ScanInfoFile&, QString*) { return true; };
    return w;
}

double run(ThreadForSavingScanInfo& w, const QString& path, std::uint8_t mode)
{
    QElapsedTimer t;
    t.start();
    QString error;
    if (!w.SetRequest(path, mode, 3, true, &error)) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(error));
        return -1;
    }
    while (w.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

constexpr int kRuns = 3;

// The image as the current drive: an image of one ext volume.
std::shared_ptr<DriveList> presentExtImage(const QString& image)
{
    auto list = std::make_shared<DriveList>();
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = sectors;
    v.endSector = sectors - 1;
    v.fsCode = 0x83;   // the MBR type of a Linux partition
    v.fsFamily = kFamilyExt;
    node.volume = v;
    node.imagePath = image;
    GlobalApp& g = GlobalAppInstance();
    g.drives.setCurrentDrive(list, &node);
    g.drives.list = list;
    g.scan.StopRequested = 0;
    return list;
}

void resetCounters()
{
    ScanState& s = GlobalAppInstance().scan;
    s.FoundEntryCount = 0;
    s.FoundFileCount = 0;
    s.FoundFolderCount = 0;
    s.FoundBytes = 0;
}

// The quick scan of the process's ext engine into `store`, in seconds.
double quickScanInto(FoundEntryStore& store)
{
    LinuxFileSys* engine = GlobalAppInstance().pages.ExtScanner.get();
    resetCounters();
    QElapsedTimer t;
    t.start();
    engine->Init();
    engine->AttachSource(true);
    engine->setSink(&store);
    engine->QuickScan();
    store.flushPending();
    const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    engine->setSink(nullptr);
    store.takeTreeBatches();
    return s;
}

double best(double a, double b) { return a < 0 ? b : std::min(a, b); }

// Loading a saved ext4 scan against the quick scan and fls -r -p.
int compareExt(const QString& work, int files)
{
    QDir().mkpath(work);
    QString image;
    QElapsedTimer made;
    made.start();
    if (!bench::makeExt4FileImage(work, files, 1000, image)) {
        std::fprintf(stderr, "scaninfo: the ext4 image of %d files could not be made\n", files);
        return 1;
    }
    std::printf("ext4 image of %d files ready in %.1f s: %s\n", files, made.nsecsElapsed() / 1e9, qPrintable(image));
    GlobalApp& g = GlobalAppInstance();
    const auto list = presentExtImage(image);
    DriveListNode* node = g.drives.CurrentDrive;
    const QString saved = QDir(work).filePath(QStringLiteral("ext4-%1.DAT").arg(files));

    double quick = -1, save = -1, load = -1, fls = -1;
    std::size_t scanned = 0, loaded = 0;
    for (int pass = 0; pass < kRuns; ++pass) {
        auto store = std::make_shared<FoundEntryStore>(g);
        quick = best(quick, quickScanInto(*store));
        scanned = store->listSize();
        if (pass == 0) {
            auto w = std::make_unique<ThreadForSavingScanInfo>(store);
            QFile::remove(saved);
            save = run(*w, saved, ThreadForSavingScanInfo::kSave);
        }
        store->release();
    }
    if (save < 0)
        return 1;
    for (int pass = 0; pass < kRuns; ++pass) {
        g.drives.setCurrentDrive(list, node);
        resetCounters();
        auto store = std::make_shared<FoundEntryStore>(g);
        auto w = std::make_unique<ThreadForSavingScanInfo>(store);
        load = best(load, run(*w, saved, ThreadForSavingScanInfo::kLoad));
        if (w->sourceLost()) {
            std::fputs("scaninfo: the saved scan's source was not found\n", stderr);
            return 1;
        }
        loaded = store->listSize();
        store->release();
    }
    for (int pass = 0; pass < kRuns; ++pass) {
        const double s = bench::timeTool(bench::toolPath(QStringLiteral("fls")),
                                         {QStringLiteral("-r"), QStringLiteral("-p"), image});
        if (s < 0) {
            std::fputs("scaninfo: fls failed\n", stderr);
            return 1;
        }
        fls = best(fls, s);
    }
    std::printf("%d files: quick scan %.3f s (%zu entries), save %.3f s (%.1f MB), load %.3f s (%zu entries), "
                "fls -r -p %.3f s\n",
                files, quick, scanned, save, QFileInfo(saved).size() / 1e6, load, loaded, fls);
    std::printf("ratios: quick scan / load %.2f, fls / load %.2f (aim: both above 1)\n", load > 0 ? quick / load : 0.0,
                load > 0 ? fls / load : 0.0);
    if (loaded != scanned)
        std::fprintf(stderr, "scaninfo: loaded %zu of %zu entries\n", loaded, scanned);
    QFile::remove(saved);
    return loaded == scanned ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::uint32_t> sizes;
    QString folder;
    QString work = QStringLiteral("scaninfo-work");
    int extFiles = 0;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == QLatin1String("--ext4") && i + 1 < args.size())
            extFiles = args[++i].toInt();
        else if (args[i] == QLatin1String("--work") && i + 1 < args.size())
            work = args[++i];
        else
            sizes.push_back(args[i].toUInt());
    }
    if (extFiles > 0) {
        engines::createProcessEngines();
        return compareExt(QFileInfo(work).absoluteFilePath(), extFiles);
    }
    if (sizes.empty())
        sizes = {1000000, 5000000};
    QTemporaryDir temp(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-scaninfo-XXXXXX")
                                        : folder + QStringLiteral("/bench-scaninfo-XXXXXX"));
    engines::createProcessEngines();
    GlobalApp& g = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    DriveListNode& volume = list->append(kVolume, 257);
    VolumeRecord v;
    v.fsFamily = kFamilyFat;
    v.fsCode = 12;
    v.label = QStringLiteral("BENCH");
    volume.volume = v;
    g.drives.list = list;
    g.drives.setCurrentDrive(list, &volume);

    std::printf("%12s %10s %10s %10s %10s %12s %12s\n", "entries", "save s", "s/M", "load s", "s/M", "file MB",
                "peak RSS MB");
    for (std::uint32_t n : sizes) {
        g.scan.FoundEntryCount = 0;
        g.scan.FoundFileCount = 0;
        g.scan.FoundFolderCount = 0;
        g.scan.FoundBytes = 0;
        const QString path = temp.filePath(QStringLiteral("bench-%1.DAT").arg(n));
        double save = -1, load = -1;
        {
            auto store = std::make_shared<FoundEntryStore>(g);
            fill(*store, n);
            auto w = worker(store);
            save = run(*w, path, ThreadForSavingScanInfo::kSave);
            store->release();
        }
        {
            g.drives.setCurrentDrive(list, &volume);
            auto store = std::make_shared<FoundEntryStore>(g);
            auto w = worker(store);
            load = run(*w, path, ThreadForSavingScanInfo::kLoad);
            if (g.scan.FoundEntryCount.load() != n)
                std::fprintf(stderr, "loaded %u of %u entries\n", g.scan.FoundEntryCount.load(), n);
            store->release();
        }
        const double millions = n / 1e6;
        std::printf("%12u %10.2f %10.2f %10.2f %10.2f %12.1f %12.1f\n", n, save, save / millions, load,
                    load / millions, QFileInfo(path).size() / 1e6, peakResidentKiB() / 1024.0);
        std::fflush(stdout);
        QFile::remove(path);
        g.drives.setCurrentDrive(list, &volume);
    }
    return 0;
}
