// hfs-gather: times the HFS engine's catalog gathering (opening the volume
// and reading every leaf node of the catalog) against sleuthkit's
// `fls -f hfs -r` on the HFS+ partition of an xorriso hybrid image of
// 100,000 one-byte files in 100 folders, and prints both times and the
// ratio (fls time / our time; above 1 is faster).
//
//   hfs_gather_bench [WORKDIR] [FILES]
//
// The tree and the image are made in WORKDIR (default: ./hfs-gather-work) on
// the first run and kept for later runs. Our gathering is the best of five
// runs and fls the best of three, so both sides read from a warm page
// cache; fls writes its listing to a pipe that is read and dropped, the
// engine its entries to a sink that counts them.
#include "bench/common/hfs_bench_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kFolders = 100;

// The best of five gatherings (with the files handed over), in seconds
// (-1 when the volume does not open); `entries` gets the count of files and
// folders.
double timeGather(const QString& image, std::uint64_t& entries)
{
    return bench::timeHfsScan(image, [&](MacFileSys& engine, bench::CountingSink& sink) {
        engine.GatherCatalog();
        engine.FinishGather();
        entries = sink.entries + engine.FolderNodes.size();
        return true;
    });
}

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
    const QString work = QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("hfs-gather-work")).absoluteFilePath();
    const int files = args.size() > 2 ? args[2].toInt() : 100000;
    QDir().mkpath(work);
    QString image;
    if (files <= 0 || !bench::makeHfsPlusImage(work, kFolders, files, image)) {
        std::fputs("hfs-gather: the image could not be made\n", stderr);
        return 1;
    }
    std::uint64_t entries = 0;
    const double ours = timeGather(image, entries);
    const double fls = timeFls(image);
    if (ours < 0 || fls < 0) {
        std::fputs(ours < 0 ? "hfs-gather: the volume could not be opened\n" : "hfs-gather: fls failed\n", stderr);
        return 1;
    }
    std::printf("%d files: gathering %.3f s (%llu entries), fls -f hfs -r %.3f s, ratio fls / ours %.2f\n", files,
                ours, static_cast<unsigned long long>(entries), fls, ours > 0 ? fls / ours : 0.0);
    return 0;
}
