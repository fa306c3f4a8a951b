// iso-walk: times the CD/DVD scanner's data-disc scan of ISO 9660 images
// with Rock Ridge names (made by genisoimage -R from 10,000 and 100,000
// one-byte files in 100 folders), read through the emulated optical drive
// into the program's found-entry store, against `isoinfo -R -l` on the same
// images, and prints both times, the ratio (isoinfo time / our time; above 1
// is faster) and how each grows with ten times the files.
//
//   iso_walk_bench [WORKDIR]
//
// The trees and images are made in WORKDIR (default: /work/benchwork/iso-walk)
// on the first run and kept. Each measurement is the best of five runs, the
// same count for both (warm page cache): the scan takes tens of
// milliseconds, where one run on a busy machine says little; isoinfo writes
// its listing to a pipe that is read and dropped. The image's cached pages
// are dropped first, so that every run after the first reads pages read
// back in, not pages left from writing the image (slower to copy). The scan
// lists the disc twice (plain ISO names, then Rock Ridge names), as the
// program does.
#include "bench/common/bench_tools.h"
#include "bench/common/disc_scan.h"
#include "bench/common/stored_scan.h"
#include "core/global_app.h"
#include "core/optical_drives.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kFolders = 100;
constexpr int kRuns = 5;

bool makeImage(const QString& work, int files, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("iso-%1.iso").arg(files));
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree-%1").arg(files));
    if (!bench::makeFileTree(tree, kFolders, files, QStringLiteral("folder number %1"),
                             QStringLiteral("a file with a long name %1.txt")))
        return false;
    const bool made = bench::runTool(QStringLiteral("genisoimage"),
                                     {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image, tree});
    QDir(tree).removeRecursively();
    return made;
}

bench::StoredScan timeScan(const QString& image)
{
    opticalDriveSource() = emulatedOpticalDriveSource({image});
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (info.drives.empty())
        return {};
    info.CurrentNode = info.drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    const bench::StoredScan best = bench::timeStoredScan(kRuns, bench::discScanInto);
    app.drives.OpticalDriveInfo = nullptr;
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work = QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("/work/benchwork/iso-walk")).absoluteFilePath();
    QDir().mkpath(work);
    std::vector<bench::QuickScanSize> sizes;
    for (const int files : {10000, 100000}) {
        QString image;
        if (!makeImage(work, files, image)) {
            std::fputs("iso-walk: the image could not be made (genisoimage)\n", stderr);
            return 1;
        }
        // Pages left from writing the image are slower to copy than pages
        // read in: both tools read it from pages read in.
        bench::dropCache(image);
        bench::QuickScanSize size;
        size.files = files;
        size.ours = timeScan(image);
        if (size.ours.seconds < 0) {
            std::fputs("iso-walk: the scan failed\n", stderr);
            return 1;
        }
        for (int run = 0; run < kRuns; ++run) {
            const double s = bench::timeTool(QStringLiteral("isoinfo"),
                                             {QStringLiteral("-R"), QStringLiteral("-l"), QStringLiteral("-i"), image});
            if (s < 0) {
                std::fputs("iso-walk: isoinfo failed\n", stderr);
                return 1;
            }
            size.peer = size.peer < 0 ? s : std::min(size.peer, s);
        }
        sizes.push_back(size);
    }
    bench::printQuickScanSizes("isoinfo -R -l", sizes);
    return 0;
}
