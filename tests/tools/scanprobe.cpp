// scanprobe: a test-support program that drives the engines the way the GUI
// does, on image files presented as disks, and prints what they produce.
//
//   scanprobe --drives [--removable] IMAGE [[--removable] IMAGE ...]
//       Presents the images as physical disks 0, 1, ... (fixed unless marked
//       removable), builds the drive list with the volumes of Mac-formatted
//       disks, as a drive refresh does, and prints one line per node:
//       id, kind, start sector, sector count, file-system name, name (tabs).
//   scanprobe --image-volumes IMAGE
//       Lists the volumes inside one disk-image file, in the same format.
//   scanprobe --system-drives
//       Builds the drive list from this machine's block devices (a manual
//       check against lsblk; devices the user may not open are still listed).
#include "core/drive_list_builder.h"
#include "core/drive_records.h"
#include "core/image_volume_list.h"
#include "core/mac_volumes.h"
#include "platform/block_device_providers.h"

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
    std::fputs("usage: scanprobe --drives [--removable] IMAGE...\n"
               "       scanprobe --image-volumes IMAGE\n"
               "       scanprobe --system-drives\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString mode = args.takeFirst();

    if (mode == QLatin1String("--image-volumes")) {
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

    if (mode == QLatin1String("--system-drives")) {
        if (!args.isEmpty())
            return usage();
        QHash<int, QString> diskNames;
        for (const platform::PhysicalDiskInfo& d : platform::blockDevices().physicalDisks())
            diskNames.insert(d.number, d.name);
        const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
        build.list->forEach([&](const DriveListNode& n) { printNode(n, diskNames); });
        return 0;
    }

    if (mode != QLatin1String("--drives"))
        return usage();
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

    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    GetVol().AppendMacVolumes(*build.list);
    build.list->forEach([&](const DriveListNode& n) { printNode(n, diskNames); });
    return 0;
}
