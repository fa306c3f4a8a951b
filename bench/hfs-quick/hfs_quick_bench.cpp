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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work =
        QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("/work/benchwork/hfs-quick")).absoluteFilePath();
    QDir().mkpath(work);
    return bench::runHfsSizes("hfs-quick", work, {QStringLiteral("-r"), QStringLiteral("-p")}, "fls -f hfs -r -p",
                              [](MacFileSys& engine) {
                                  engine.RunCatalogPasses();
                                  return true;
                              });
}
