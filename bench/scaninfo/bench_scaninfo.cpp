// Saving and loading scan information: synthetic results of 1,000,000 and
// 5,000,000 entries (10% folders, names of 12 to 40 units, 1% of the files
// with a preview region) are saved by the worker and loaded back into an
// empty store. Printed per size: save and load seconds, seconds per million
// entries, the file's size and the peak resident size. Aim: saving bound by
// the disk (under 5 s per million entries), loading well below a quick scan
// of a volume that holds as many files.
//
//   bench_scaninfo [entries ...] [--dir FOLDER]
#include "bench/common/bench_tools.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/registry/engine_table.h"
#include "results/store/found_entry_store.h"
#include "scaninfo/scan_info_worker.h"

#include <QCoreApplication>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::uint32_t> sizes;
    QString folder;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            folder = args[++i];
        else
            sizes.push_back(args[i].toUInt());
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
