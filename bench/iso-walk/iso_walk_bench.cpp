// iso-walk: times the CD/DVD scanner's data-disc scan of an ISO 9660 image
// with Rock Ridge names (made by genisoimage -R from 100,000 one-byte files
// in 100 folders), read through the emulated optical drive, against
// `isoinfo -R -l` on the same image, and prints both times and the ratio
// (isoinfo time / our time; above 1 is faster).
//
//   iso_walk_bench [WORKDIR] [FILES]
//
// The tree and image are made in WORKDIR (default: ./iso-walk-work) on the
// first run and kept. Each measurement is the best of three runs (warm page
// cache); isoinfo writes its listing to a pipe that is read and dropped, the
// scanner its entries to a sink that counts them. The scan lists the disc
// twice (plain ISO names, then Rock Ridge names), as the program does.
#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kFolders = 100;
constexpr int kRuns = 3;

class CountingSink : public FoundEntrySink {
public:
    std::uint64_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override {}
    void AddOpticalSessions(FoundEntryRecord& r, std::uint8_t, std::uint8_t, const QString&) override
    {
        r.id = 200 + static_cast<std::uint32_t>(++items);
    }
    std::uint32_t AddOpticalEntry(FoundEntryRecord&, const QString&) override { return static_cast<std::uint32_t>(++entries); }
    std::uint32_t items = 0;
};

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

double timeScan(const QString& image, std::uint64_t& entries)
{
    opticalDriveSource() = emulatedOpticalDriveSource({image});
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (info.drives.empty())
        return -1;
    info.CurrentNode = info.drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    double best = -1;
    for (int run = 0; run < kRuns; ++run) {
        CDFilesys scanner;
        CountingSink sink;
        scanner.setSink(&sink);
        app.scan.StopRequested = 0;
        QElapsedTimer t;
        t.start();
        scanner.Init();
        scanner.AttachSource(false);
        scanner.QuickScan();
        const double s = t.nsecsElapsed() / 1e9;
        entries = sink.entries;
        best = best < 0 ? s : std::min(best, s);
    }
    app.drives.OpticalDriveInfo = nullptr;
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work = QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("iso-walk-work")).absoluteFilePath();
    const int files = args.size() > 2 ? args[2].toInt() : 100000;
    QDir().mkpath(work);
    QString image;
    if (files < kFolders || !makeImage(work, files, image)) {
        std::fputs("iso-walk: the image could not be made (genisoimage)\n", stderr);
        return 1;
    }
    std::uint64_t entries = 0;
    const double ours = timeScan(image, entries);
    double isoinfo = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double s = bench::timeTool(QStringLiteral("isoinfo"),
                                         {QStringLiteral("-R"), QStringLiteral("-l"), QStringLiteral("-i"), image});
        if (s < 0) {
            std::fputs("iso-walk: isoinfo failed\n", stderr);
            return 1;
        }
        isoinfo = isoinfo < 0 ? s : std::min(isoinfo, s);
    }
    if (ours < 0) {
        std::fputs("iso-walk: the scan failed\n", stderr);
        return 1;
    }
    std::printf("%d files: scan %.3f s (%llu entries, ISO and Rock Ridge names), isoinfo -R -l %.3f s, "
                "ratio isoinfo / ours %.2f (aim: above 1)\n",
                files, ours, static_cast<unsigned long long>(entries), isoinfo, ours > 0 ? isoinfo / ours : 0.0);
    return 0;
}
