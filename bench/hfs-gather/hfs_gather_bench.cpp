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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work =
        QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("/work/benchwork/hfs-gather")).absoluteFilePath();
    QDir().mkpath(work);
    return bench::runHfsSizes("hfs-gather", work, {QStringLiteral("-r")}, "fls -f hfs -r", [](MacFileSys& engine) {
        engine.GatherCatalog();
        engine.FinishGather();
        return true;
    });
}
