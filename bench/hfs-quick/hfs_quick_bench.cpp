// hfs-quick: times the HFS engine's quick scan of an HFS+ volume (opening
// it, gathering the catalog, resolving hard links, building the folder tree)
// against sleuthkit's `fls -f hfs -r -p`, on the HFS+ partitions of xorriso
// hybrid images of 10,000 and 100,000 one-byte files in 100 folders. Prints
// both times and the ratio (fls time / our time; above 1 is faster) for each
// size, then how much longer ten times the files took for each side.
//
//   hfs_quick_bench [WORKDIR]
//
// The images are made in WORKDIR (default: ./hfs-quick-work) on the first
// run and kept for later runs. A quick scan is timed as the best of five
// runs (to the microsecond), fls as the best of three;
// fls writes its listing to a pipe that is read and dropped, the engine its
// entries to a sink that counts them.
#include "bench/common/hfs_bench_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kFolders = 100;

// The best of five quick scans in seconds (-1 when the volume does not
// open); `entries` gets the count of files and folders listed.
double timeQuickScan(const QString& image, std::uint64_t& entries)
{
    return bench::timeHfsScan(image, [&](MacFileSys& engine, bench::CountingSink& sink) {
        engine.RunCatalogPasses();
        entries = sink.entries;
        return true;
    });
}

double timeFls(const QString& image)
{
    const qint64 ms = bench::bestOfThreeMs([&] {
        return bench::runTool(bench::toolPath(QStringLiteral("fls")),
                              {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"), QStringLiteral("-p"),
                               image});
    });
    return ms < 0 ? -1 : static_cast<double>(ms) / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work = QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("hfs-quick-work")).absoluteFilePath();
    QDir().mkpath(work);
    double ours[2] = {0, 0};
    double fls[2] = {0, 0};
    const int sizes[2] = {10000, 100000};
    for (int k = 0; k < 2; ++k) {
        QString image;
        if (!bench::makeHfsPlusImage(work, kFolders, sizes[k], image)) {
            std::fputs("hfs-quick: the image could not be made\n", stderr);
            return 1;
        }
        std::uint64_t entries = 0;
        ours[k] = timeQuickScan(image, entries);
        fls[k] = timeFls(image);
        if (ours[k] < 0 || fls[k] < 0) {
            std::fputs(ours[k] < 0 ? "hfs-quick: the volume could not be opened\n" : "hfs-quick: fls failed\n", stderr);
            return 1;
        }
        std::printf("%d files: quick scan %.4f s (%llu entries), fls -f hfs -r -p %.3f s, ratio fls / ours %.2f\n",
                    sizes[k], ours[k], static_cast<unsigned long long>(entries), fls[k],
                    ours[k] > 0 ? fls[k] / ours[k] : 0.0);
    }
    std::printf("10x the files: quick scan %.2fx the time, fls %.2fx the time\n", ours[0] > 0 ? ours[1] / ours[0] : 0.0,
                fls[0] > 0 ? fls[1] / fls[0] : 0.0);
    return 0;
}
