// optical-save: times a saving pass of one 700 MB file of an ISO 9660 image
// (genisoimage -R) read through the emulated optical drive and the saving
// thread, against `osirrox -indev stdio:IMAGE -extract /big.bin OUT` of the
// same file, and prints both times and the ratio (osirrox time / our time;
// aim: above 0.67, within 1.5 times osirrox).
//
//   optical_save_bench [WORKDIR [OUTDIR [MIB]]]
//
// The file and the image are made in WORKDIR (default ./optical-save-work)
// on the first run and kept. Output goes below OUTDIR (default
// /dev/shm/optical-save-bench), which must lie on another file system than
// the image (the emulated drive's device is the image, which the saving
// thread protects), and is removed after each run. Each measurement is the
// best of three runs from a warm page cache.
#include "bench/common/bench_tools.h"
#include "bench/common/saving_pass.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

namespace {


bool makeImage(const QString& work, int mib, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("big-%1.iso").arg(mib));
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree"));
    QDir().mkpath(tree);
    QFile file(QDir(tree).filePath(QStringLiteral("big.bin")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(2009);
    for (int i = 0; i < mib; ++i) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    file.close();
    const bool made = bench::runTool(QStringLiteral("genisoimage"),
                                     {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image, tree});
    QDir(tree).removeRecursively();
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work = QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("optical-save-work")).absoluteFilePath();
    const QString outRoot = args.size() > 2 ? args[2] : QStringLiteral("/dev/shm/optical-save-bench");
    const int mib = args.size() > 3 ? std::max(1, args[3].toInt()) : 700;
    QDir().mkpath(work);
    QString image;
    if (!makeImage(work, mib, image)) {
        std::fputs("optical-save: the image could not be made\n", stderr);
        return 1;
    }
    // The disc in the emulated drive, scanned into the store.
    opticalDriveSource() = emulatedOpticalDriveSource({image});
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (info.drives.empty()) {
        std::fputs("optical-save: no emulated drive\n", stderr);
        return 1;
    }
    info.CurrentNode = info.drives.front().get();
    GlobalApp& global = GlobalAppInstance();
    global.drives.OpticalDriveInfo = &info;
    global.drives.OpticalSource = 1;
    global.scan.StopRequested = 0;
    CDFilesys scanner;
    scanner.setSink(FoundEntryStore::of(global).get());
    scanner.SelectCurrentDrive(0);
    scanner.SearchCriticalInformation();
    global.pages.OpticalScanner.set(&scanner);

    const QString out = outRoot + QStringLiteral("/out");
    std::uint32_t saved = 0;
    const double ours = bench::bestOfThreeInto(out, [&] { return bench::timeSavingPass(out, "optical-save", saved); });
    const double osirrox = bench::bestOfThreeInto(out, [&] {
        return bench::timeTool(QStringLiteral("osirrox"),
                               {QStringLiteral("-indev"), QStringLiteral("stdio:") + image, QStringLiteral("-extract"),
                                QStringLiteral("/big.bin"), out + QStringLiteral("/big.bin")});
    });
    QDir(outRoot).removeRecursively();
    global.pages.OpticalScanner.reset();
    global.drives.OpticalDriveInfo = nullptr;
    if (ours < 0 || saved == 0) {
        std::fputs("optical-save: the saving pass failed\n", stderr);
        return 1;
    }
    // The scan lists the file in the ISO and the Rock Ridge volume: the pass
    // saves it twice.
    std::printf("one file of %d MiB (saved from both volumes): saving pass %.3f s\n", mib, ours);
    if (osirrox < 0)
        std::printf("  %-22s failed or missing\n", "osirrox -extract");
    else
        std::printf("  %-22s %.3f s (x2: %.3f s), ratio 2 x peer / ours %.2f (aim: above 0.67)\n", "osirrox -extract",
                    osirrox, 2 * osirrox, 2 * osirrox / ours);
    return 0;
}
