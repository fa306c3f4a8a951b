// hfs-gather: times the HFS engine's catalog gathering (opening the volume,
// reading every leaf node of the catalog and handing the files over to the
// program's found-entry store) against sleuthkit's `fls -f hfs -r` on the
// HFS+ partitions of xorriso hybrid images of 10,000 and 100,000 one-byte
// files in 100 folders, and prints both times, the ratio (fls time / our
// time; above 1 is faster) and how each grows with ten times the files.
//
//   hfs_gather_bench [WORKDIR]
//
// The trees and the images are made in WORKDIR (default:
// /work/benchwork/hfs-gather) on the first run and kept for later runs. Our
// gathering is the best of five runs and fls the best of three, so both
// sides read from a warm page cache; fls writes its listing to a pipe that
// is read and dropped.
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
                              {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"), image});
    });
    return ms < 0 ? -1 : static_cast<double>(ms) / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work =
        QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("/work/benchwork/hfs-gather")).absoluteFilePath();
    QDir().mkpath(work);
    std::vector<bench::QuickScanSize> sizes;
    for (const int files : {10000, 100000}) {
        QString image;
        if (!bench::makeHfsPlusImage(work, kFolders, files, image)) {
            std::fputs("hfs-gather: the image could not be made\n", stderr);
            return 1;
        }
        bench::QuickScanSize size;
        size.files = files;
        size.ours = bench::timeHfsStoredScan(image, [](MacFileSys& engine) {
            engine.GatherCatalog();
            engine.FinishGather();
            return true;
        });
        size.peer = timeFls(image);
        if (size.ours.seconds < 0 || size.peer < 0) {
            std::fputs(size.ours.seconds < 0 ? "hfs-gather: the volume could not be opened\n" : "hfs-gather: fls failed\n",
                       stderr);
            return 1;
        }
        sizes.push_back(size);
    }
    bench::printQuickScanSizes("fls -f hfs -r", sizes);
    return 0;
}
