// scanprobe: a test-support program that drives the engines the way the GUI
// does, on image files presented as disks, and prints what they produce.
//
//   scanprobe --drives [--removable] IMAGE [[--removable] IMAGE ...]
//       Presents the images as physical disks 0, 1, ... (fixed unless marked
//       removable), builds the drive list with the volumes of Mac-formatted
//       disks, as a drive refresh does, and prints one line per node:
//       id, kind, start sector, sector count, file-system name, name (tabs).
//       Without images: the drive list of this machine (--system-drives).
//   scanprobe --image-volumes IMAGE
//       Lists the volumes inside one disk-image file, in the same format.
//   scanprobe [--deep] [--engine NAME] [--signatures FILE] [--category NAME]...
//             [--fail-sectors FIRST[+COUNT]]...
//             [--extract DIR] [--recover DIR [--zip-all | --zip-each]] IMAGE
//       Presents IMAGE as a volume, runs the quick scan (deep scan with
//       --deep) of the engine whose row in the engine table accepts the
//       first sector to its end (--engine NAME, a row's name such as NTFS,
//       FAT or exFAT, picks the engine when the boot sector no longer tells; --fail-sectors makes
//       reads of those sectors of the image fail, as bad sectors; --signatures loads
//       the signature file a deep scan carves with) and prints one line per found
//       entry: F or D, deleted 0 or 1, size in bytes, the path from the
//       result root with "/" between names, and partly unreadable 0 or 1
//       (its structures could not all be read; tabs between fields). With
//       --extract every found file's data, read back through the engine, is
//       written under DIR at that path.
//   scanprobe --system-drives
//       Builds the drive list from this machine's block devices (a manual
//       check against lsblk; devices the user may not open are still listed).
#include "core/drive_list_builder.h"
#include "core/drive_reload.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/image_volume_list.h"
#include "core/termination_signals.h"
#include "tests/tools/scan_mode.h"
#include "platform/block_device_providers.h"
#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

void printNode(const DriveListNode& node, const QHash<int, QString>& diskNames)
{
    QString fsName;
    QString name;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    if (node.volume) {
        start = node.volume->startSector;
        count = node.volume->sectorCount;
        fsName = node.volume->fsName;
        name = node.volume->rootPath;
    } else if (node.disk) {
        count = node.disk->totalSectors;
        name = diskNames.value(node.disk->driveNumber - 0x80);
    }
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                             .arg(node.id)
                             .arg(node.kind)
                             .arg(start)
                             .arg(count)
                             .arg(fsName, name);
    std::fputs(line.toUtf8().constData(), stdout);
}

int usage()
{
    std::fputs("usage: scanprobe --drives [[--removable] IMAGE...]\n"
               "       scanprobe --image-volumes IMAGE\n"
               "       scanprobe --system-drives\n"
               "       scanprobe [--deep] [--engine NAME] [--signatures FILE] [--category NAME]... [--extract DIR]\n"
               "                 [--recover DIR [--zip-all | --zip-each]] IMAGE\n",
               stderr);
    return 2;
}

int imageVolumesMode(QStringList args)
{
    if (args.size() != 1)
        return usage();
    DriveList list;
    if (!QFileInfo::exists(args[0])) {
        std::fprintf(stderr, "scanprobe: cannot open %s\n", qPrintable(args[0]));
        return 1;
    }
    CreateImageDriveList(list, args[0]);
    list.forEach([](const DriveListNode& n) { printNode(n, {}); });
    return 0;
}

int systemDrivesMode(QStringList args)
{
    if (!args.isEmpty())
        return usage();
    QHash<int, QString> diskNames;
    for (const platform::PhysicalDiskInfo& d : platform::blockDevices().physicalDisks())
        diskNames.insert(d.number, d.name);
    const DriveListBuild build = BuildReloadedDriveList();
    build.list->forEach([&](const DriveListNode& n) { printNode(n, diskNames); });
    return 0;
}

int drivesMode(QStringList args)
{
    if (args.isEmpty())
        return systemDrivesMode({});
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    QHash<int, QString> diskNames;
    int number = 0;
    bool removable = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--removable")) {
            removable = true;
            continue;
        }
        if (!QFileInfo(arg).isFile()) {
            std::fprintf(stderr, "scanprobe: not a file: %s\n", qPrintable(arg));
            return 1;
        }
        if (number >= platform::kMaxPhysicalDisks)
            return usage();
        provider->setPhysicalDisk(number, QFileInfo(arg).absoluteFilePath(),
                                  removable ? platform::MediaType::Removable : platform::MediaType::Fixed);
        diskNames.insert(number, QFileInfo(arg).fileName());
        ++number;
        removable = false;
    }
    if (number == 0)
        return usage();
    platform::installBlockDeviceProvider(std::move(provider));

    const DriveListBuild build = BuildReloadedDriveList();
    build.list->forEach([&](const DriveListNode& n) { printNode(n, diskNames); });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // Modes named by their first argument; anything else is a scan.
    static const struct {
        const char* name;
        int (*run)(QStringList);
    } modes[] = {
        {"--drives", drivesMode},
        {"--image-volumes", imageVolumesMode},
        {"--system-drives", systemDrivesMode},
    };
    for (const auto& mode : modes)
        if (args.first() == QLatin1String(mode.name))
            return mode.run(args.mid(1));

    // As the program does: work folders of killed runs go at start; SIGTERM,
    // SIGINT and SIGHUP stop the scan, and this run's work folder goes.
    platform::removeStaleRunTempDirs();
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { GlobalAppInstance().scan.StopRequested = 1; });
    const int rc = scanprobe::scanMode(args);
    platform::removeRunTempDir();
    return rc;
}
