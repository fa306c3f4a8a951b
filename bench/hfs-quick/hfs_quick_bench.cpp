// hfs-quick: times the HFS engine's quick scan of an HFS+ volume (opening
// it, gathering the catalog, resolving hard links, building the folder tree)
// into the program's found-entry store against sleuthkit's
// `fls -f hfs -r -p`, on the HFS+ partitions of xorriso hybrid images of
// 10,000 and 100,000 one-byte files in 100 folders. Prints both times and
// the ratio (fls time / our time; above 1 is faster) for each size, then how
// much longer ten times the files took for each side.
//
//   hfs_quick_bench [WORKDIR]
//
// The images are made in WORKDIR (default: /work/benchwork/hfs-quick) on
// the first run and kept for later runs. A quick scan is timed as the best
// of five runs, fls as the best of three; fls writes its listing to a pipe
// that is read and dropped.
#include "bench/common/hfs_bench_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kFolders = 100;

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
    const QString work =
        QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("/work/benchwork/hfs-quick")).absoluteFilePath();
    QDir().mkpath(work);
    std::vector<bench::QuickScanSize> sizes;
    for (const int files : {10000, 100000}) {
        QString image;
        if (!bench::makeHfsPlusImage(work, kFolders, files, image)) {
            std::fputs("hfs-quick: the image could not be made\n", stderr);
            return 1;
        }
        bench::QuickScanSize size;
        size.files = files;
        size.ours = bench::timeHfsStoredScan(image, [](MacFileSys& engine) {
            engine.RunCatalogPasses();
            return true;
        });
        size.peer = timeFls(image);
        if (size.ours.seconds < 0 || size.peer < 0) {
            std::fputs(size.ours.seconds < 0 ? "hfs-quick: the volume could not be opened\n" : "hfs-quick: fls failed\n",
                       stderr);
            return 1;
        }
        sizes.push_back(size);
    }
    bench::printQuickScanSizes("fls -f hfs -r -p", sizes);
    return 0;
}
