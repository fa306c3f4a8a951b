// ext-quick: times the ext engine's quick scan against sleuthkit's
// `fls -r -p` on ext4 images made by mke2fs -d, with 10,000 and 100,000
// files (100 folders) and 1,000,000 files (1,000 folders), and prints the
// times, the ratios (fls time / our time; above 1 is faster) and how each
// side's time grows with ten times the files. The scan runs twice: into a
// sink that only counts, and into the program's own found-entry store (what
// a user's scan fills). For the 1,000,000 files it also prints the peak
// resident memory of the scan into the store.
//
//   ext_quick_bench [WORKDIR] [--no-million]
//   ext_quick_bench [WORKDIR] --used [--million] [--once]
//
// With --used it measures instead the bytes the scans read on a volume of a
// disk in use (needs root): 2 GiB ext4 made by make_used_image.sh through
// the kernel's driver, 1,000 folders whose files were written in turns (so
// that each folder's inodes lie spread over the inode tables), every tenth
// file deleted: 200,000 files with 4 KiB blocks, with --million also
// 1,000,000 with 1 KiB blocks. It prints the bytes and reads of the quick
// scan against its inode tables in use and folders' blocks (aim: at most
// twice the tables plus the folders), its time against fls -r -p, and the
// bytes the deep scan reads against the volume's (aim: about once). With
// --once it runs one quick scan and nothing else (for strace -c -f -e
// trace=pread64 to count its reads).
//
// The trees and images are made in WORKDIR (default: ./ext-quick-work) on
// the first run and kept for later runs (the tree is removed once the image
// is made; the 1,000,000-file image has 1 KiB blocks, about 1.3 GB, and
// the growth to it is measured from a 100,000-file image with 1 KiB blocks
// too, besides the one from the 4 KiB-block image). Each measurement is the best of
// three runs, so both sides read from a warm page cache; fls writes its
// listing to a pipe that is read and dropped, the engine its entries to a
// sink that counts them.
#include "bench/common/bench_tools.h"
#include "bench/common/counting_provider.h"
#include "core/global_app.h"
#include "engines/ext/linux_file_sys.h"
#include "platform/block_device_providers.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace {

constexpr int kFolders = 100;
constexpr int kMillion = 1000000;
constexpr int kFilesPerFolder = 1000;
constexpr int kRuns = 3;

// An image with 1 KiB blocks of `files` one-byte files in folders of 1,000
// (the 1,000,000-file image: 1,000 folders, 1,600 MiB, near 1.3 GB on disk;
// its 100,000-file counterpart with the same block size: 100 folders,
// 160 MiB), so that the step from one to the other is ten times the files
// and nothing else.
bool makeSmallBlockImage(const QString& work, int files, QString& image)
{
    image = QDir(work).filePath(files == kMillion ? QStringLiteral("ext4-%1.img").arg(files)
                                                  : QStringLiteral("ext4-%1-1k.img").arg(files));
    if (QFileInfo::exists(image))
        return true;
    const int folders = files / kFilesPerFolder;
    const QString tree = QDir(work).filePath(QStringLiteral("tree-%1").arg(files));
    if (!bench::makeFileTree(tree, folders, files, QStringLiteral("folder%1"), QStringLiteral("file%1.txt")))
        return false;
    const QString partial = image + QStringLiteral(".part");
    const bool made = bench::runTool(
        bench::toolPath(QStringLiteral("mke2fs")),
        {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-b"),
         QStringLiteral("1024"), QStringLiteral("-I"), QStringLiteral("256"), QStringLiteral("-N"),
         QString::number(files + folders + 1000), QStringLiteral("-d"), tree, partial,
         QStringLiteral("%1M").arg(files / 625)});
    QDir(tree).removeRecursively();
    return made && QFile::rename(partial, image);
}

class CountingSink : public FoundEntrySink {
public:
    std::uint64_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override { ++entries; }
};

// The best of kRuns quick scans, in seconds; `entries` gets the count.
// With `realStore` the entries go into a fresh found-entry store each run.
double timeQuickScan(const QString& image, std::uint64_t& entries, bool realStore = false)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    double best = -1;
    for (int run = 0; run < kRuns; ++run) {
        LinuxFileSys engine;
        CountingSink sink;
        std::unique_ptr<FoundEntryStore> store;
        if (realStore) {
            store = std::make_unique<FoundEntryStore>(GlobalAppInstance());
            engine.setSink(store.get());
        } else {
            engine.setSink(&sink);
        }
        ExtSource source;
        source.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        engine.volume().AttachSource(source);
        GlobalAppInstance().scan.StopRequested = 0;
        QElapsedTimer t;
        t.start();
        engine.Init();
        engine.QuickScan();
        const double s = t.nsecsElapsed() / 1e9;
        entries = realStore ? store->size() : sink.entries;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

double timeFls(const QString& image)
{
    double best = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double s = bench::timeTool(bench::toolPath(QStringLiteral("fls")), {QStringLiteral("-r"), QStringLiteral("-p"), image});
        if (s < 0)
            return -1;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

// One image measured: the scan into the counting sink, the scan into the
// store (with the peak resident memory during it) and fls. fls < 0: fls failed.
struct Measured {
    double ours = 0;
    std::uint64_t entries = 0;
    double stored = 0;
    std::uint64_t storedEntries = 0;
    double fls = -1;
    long peakKiB = 0;
    long beforeKiB = 0;
};

Measured measureImage(const QString& image)
{
    Measured m;
    m.ours = timeQuickScan(image, m.entries);
    bench::resetPeakResident();
    m.beforeKiB = bench::peakResidentKiB();
    m.stored = timeQuickScan(image, m.storedEntries, true);
    m.peakKiB = bench::peakResidentKiB();
    m.fls = timeFls(image);
    if (m.fls < 0)
        std::fputs("ext-quick: fls failed\n", stderr);
    return m;
}

// The used volume of `folders` folders of `perFolder` files written in
// turns; its sizes (inode tables in use, folders' blocks, entries) from the
// script's side file.
bool makeUsedImage(const QString& work, int folders, int perFolder, int blockBytes, QString& image,
                   std::uint64_t sizes[3])
{
    image = QDir(work).filePath(QStringLiteral("used-%1x%2-%3.img").arg(folders).arg(perFolder).arg(blockBytes));
    if (!QFileInfo::exists(image + QStringLiteral(".sizes")) &&
        !bench::runTool(QStringLiteral("bash"), {QStringLiteral(QDR_USED_IMAGE_SCRIPT), image, QString::number(folders),
                                                 QString::number(perFolder), QString::number(blockBytes)}))
        return false;
    QFile f(image + QStringLiteral(".sizes"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> words = f.readAll().simplified().split(' ');
    if (words.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        sizes[i] = words[i].toULongLong();
    return true;
}

// One scan of `image` through the counting provider: seconds, bytes read,
// entries.
double countedScan(const QString& image, bool deep, std::uint64_t& bytes, std::uint64_t& entries)
{
    auto provider = std::make_unique<bench::CountingProvider>(image);
    provider->bindVolumeSlot(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    LinuxFileSys engine;
    CountingSink sink;
    engine.setSink(&sink);
    ExtSource source;
    source.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    engine.volume().AttachSource(source);
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    app.scan.DeepScanFlag = deep ? 1 : 0;
    bench::bytesRead() = 0;
    QElapsedTimer t;
    t.start();
    engine.Init();
    deep ? engine.DeepScan() : engine.QuickScan();
    const double s = t.nsecsElapsed() / 1e9;
    app.scan.DeepScanFlag = 0;
    bytes = bench::bytesRead().load();
    entries = sink.entries;
    return s;
}

int measureUsed(const QString& work, bool million, bool once)
{
    struct Shape {
        int folders, perFolder, blockBytes;
    };
    std::vector<Shape> shapes{{1000, 222, 4096}};
    if (million)
        shapes.push_back({1000, 1111, 1024});
    for (const Shape& shape : shapes) {
        QString image;
        std::uint64_t sizes[3] = {};
        if (!makeUsedImage(work, shape.folders, shape.perFolder, shape.blockBytes, image, sizes)) {
            std::fputs("ext-quick: the used image could not be made (root and a loop device are needed)\n", stderr);
            return 1;
        }
        const double mib = 1024.0 * 1024.0;
        std::uint64_t bytes = 0;
        std::uint64_t entries = 0;
        if (once) {
            const double s = countedScan(image, false, bytes, entries);
            std::printf("used ext4, %llu entries, %d-byte blocks: one quick scan read %.1f MiB in %.3f s\n",
                        static_cast<unsigned long long>(sizes[2]), shape.blockBytes, bytes / mib, s);
            continue;
        }
        double best = -1;
        bench::resetPeakResident();
        const long beforeKiB = bench::peakResidentKiB();
        for (int run = 0; run < kRuns; ++run) {
            const double s = countedScan(image, false, bytes, entries);
            best = best < 0 ? s : std::min(best, s);
        }
        const long peakKiB = bench::peakResidentKiB();
        const double fls = timeFls(image);
        std::printf("used ext4, %llu entries in %d folders written in turns, %d-byte blocks:\n",
                    static_cast<unsigned long long>(sizes[2]), shape.folders, shape.blockBytes);
        std::printf("  quick scan read %.1f MiB (inode tables in use %.1f MiB, folders %.1f MiB; "
                    "%.2f x (tables + folders), aim <= 2 x tables + folders), listed %llu\n",
                    bytes / mib, sizes[0] / mib, sizes[1] / mib, double(bytes) / double(sizes[0] + sizes[1]),
                    static_cast<unsigned long long>(entries));
        std::printf("  quick scan %.3f s, fls -r -p %.3f s, our time / fls %.2f (aim <= 1)\n", best, fls,
                    fls > 0 ? best / fls : 0.0);
        std::printf("  peak resident memory %.1f MB during the quick scans (%.1f MB before them), into a sink that "
                    "counts\n",
                    peakKiB / 1024.0, beforeKiB / 1024.0);
        std::uint64_t storedEntries = 0;
        bench::resetPeakResident();
        const long storeBeforeKiB = bench::peakResidentKiB();
        const double stored = timeQuickScan(image, storedEntries, true);
        std::printf("  quick scan into the store %.3f s (%llu entries), peak resident memory %.1f MB (%.1f MB "
                    "before it; aim < 300)\n",
                    stored, static_cast<unsigned long long>(storedEntries), bench::peakResidentKiB() / 1024.0,
                    storeBeforeKiB / 1024.0);
        std::uint64_t deepEntries = 0;
        const double deep = countedScan(image, true, bytes, deepEntries);
        const double volume = static_cast<double>(QFileInfo(image).size());
        std::printf("  deep scan read %.1f MiB of a %.1f MiB volume (x%.2f), %.3f s, listed %llu\n", bytes / mib,
                    volume / mib, bytes / volume, deep, static_cast<unsigned long long>(deepEntries));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool million = !args.contains(QStringLiteral("--no-million"));
    const QString work =
        QFileInfo(args.size() > 1 && !args[1].startsWith(QLatin1Char('-')) ? args[1] : QStringLiteral("ext-quick-work"))
            .absoluteFilePath();
    QDir().mkpath(work);
    if (args.contains(QStringLiteral("--used")))
        return measureUsed(work, args.contains(QStringLiteral("--million")), args.contains(QStringLiteral("--once")));
    std::vector<Measured> results;
    for (int files : {10000, 100000}) {
        QString image;
        if (!bench::makeExt4FileImage(work, files, kFolders, image)) {
            std::fprintf(stderr, "ext-quick: the image of %d files could not be made\n", files);
            return 1;
        }
        const Measured m = measureImage(image);
        if (m.fls < 0)
            return 1;
        std::printf("%6d files: quick scan %.3f s (%llu entries), fls -r -p %.3f s, ratio fls / ours %.2f\n", files,
                    m.ours, static_cast<unsigned long long>(m.entries), m.fls, m.ours > 0 ? m.fls / m.ours : 0.0);
        std::printf("%6d files: quick scan into the store %.3f s (%llu entries), ratio fls / ours %.2f (aim >= 5)\n",
                    files, m.stored, static_cast<unsigned long long>(m.storedEntries),
                    m.stored > 0 ? m.fls / m.stored : 0.0);
        results.push_back(m);
    }
    std::printf("ten times the files: quick scan x%.1f, into the store x%.1f, fls x%.1f (aim: at most x11)\n",
                results[1].ours / results[0].ours, results[1].stored / results[0].stored,
                results[1].fls / results[0].fls);
    if (!million)
        return 0;

    // The growth to 1,000,000 files is measured against 100,000 files on
    // an image with the same 1 KiB blocks.
    QString smallImage;
    if (!makeSmallBlockImage(work, 100000, smallImage)) {
        std::fputs("ext-quick: the 1 KiB-block image of 100000 files could not be made\n", stderr);
        return 1;
    }
    const Measured small = measureImage(smallImage);
    QString image;
    if (!makeSmallBlockImage(work, kMillion, image)) {
        std::fputs("ext-quick: the image of 1000000 files could not be made\n", stderr);
        return 1;
    }
    const Measured big = measureImage(image);
    if (small.fls < 0 || big.fls < 0)
        return 1;
    std::printf("100000 files, 1 KiB blocks: quick scan into the store %.3f s (%llu entries), fls -r -p %.3f s, "
                "ratio fls / ours %.2f\n",
                small.stored, static_cast<unsigned long long>(small.storedEntries), small.fls,
                small.stored > 0 ? small.fls / small.stored : 0.0);
    std::printf("%d files: quick scan into the store %.3f s (%llu entries), fls -r -p %.3f s, our time / fls %.2f "
                "(aim <= 2)\n",
                kMillion, big.stored, static_cast<unsigned long long>(big.storedEntries), big.fls, big.stored / big.fls);
    std::printf("%d files: peak resident memory %.1f MB during the scan into the store (%.1f MB before it; aim < 300)\n",
                kMillion, big.peakKiB / 1024.0, big.beforeKiB / 1024.0);
    std::printf("1000000 files: quick scan %.3f s (%llu entries) without the store\n", big.ours,
                static_cast<unsigned long long>(big.entries));
    std::printf("ten times the files, 1 KiB blocks (1000000 / 100000): quick scan x%.1f, into the store x%.1f, "
                "fls x%.1f (aim: at most x11)\n",
                big.ours / small.ours, big.stored / small.stored, big.fls / small.fls);
    std::printf("1000000 files (1 KiB blocks) / 100000 files (4 KiB blocks): into the store x%.1f, fls x%.1f\n",
                big.stored / results[1].stored, big.fls / results[1].fls);
    return 0;
}
