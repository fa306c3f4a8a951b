/*
 * Runs a lost-volume search over an image file and then either prints the found nodes or scans one
 * of them. The arguments are parsed first, then the image is installed as physical disk 0 and the
 * drive list is rebuilt from that provider, so the provider has to be in place before the list is
 * built. The search reads that list, its nodes are installed into the shared GlobalApp, and only
 * then can a node id be looked up. A chosen node is handed to scanMode as a PreparedVolume.
 */
#include "tests/tools/search_mode.h"

#include "core/drive_list_builder.h"
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "lostpartition/search_thread.h"
#include "platform/block_device_providers.h"
#include "platform/process_launcher.h"
#include "tests/tools/scan_mode.h"

#include <QFileInfo>
#include <cstdio>

namespace scanprobe {

int searchMode(QStringList args, void (*printNode)(const DriveListNode& node))
{
    bool image = false;
    bool deep = false;
    bool status = false;
    QString path;
    int nodeId = -1;
    QStringList scanArgs;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--deep")) {
            deep = true;
        } else if (a == QLatin1String("--image")) {
            image = true;
        } else if (a == QLatin1String("--status")) {
            // The search's status lines go to stderr as they come.
            status = true;
        } else if (a == QLatin1String("--node")) {
            bool ok = false;
            // With no value after --node, ok stays false and the call ends with 2. The upper bound
            // keeps the later cast to 16 bits exact: 65536 would otherwise turn into id 0.
            nodeId = args.isEmpty() ? -1 : args.takeFirst().toInt(&ok);
            if (!ok || nodeId < 0 || nodeId > 0xFFFF)
                return 2;
            // Everything after the id goes to the scan unparsed, which ends this loop. So the
            // image path must come before --node, and a --deep after it does not make the search
            // deep.
            scanArgs = args;
            args.clear();
        } else if (!a.startsWith(QLatin1String("--")) && path.isEmpty()) {
            path = a;
        } else {
            return 2;
        }
    }
    if (path.isEmpty())
        return 2;
    const QFileInfo file(path);
    if (!file.isFile()) {
        std::fprintf(stderr, "scanprobe: not a file: %s\n", qPrintable(path));
        return 1;
    }

    // The image is disk 0 in both cases: an image source is searched through
    // its file, and a found node is scanned through the disk.
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, file.absoluteFilePath());
    platform::installBlockDeviceProvider(std::move(provider));
    GlobalApp& app = GlobalAppInstance();
    InstallDriveList(app.drives, BuildReloadedDriveList());

    lostpartition::SearchTarget target;
    if (image) {
        target.imageSource = true;
        target.imagePath = file.absoluteFilePath();
    } else {
        const DriveListNode* disk = nullptr;
        // forEach visits the whole list, so the null test keeps the first match.
        app.drives.list->forEach([&](const DriveListNode& n) {
            if (!disk && n.disk && n.disk->driveNumber == 0x80)
                disk = &n;
        });
        if (!disk) {
            std::fputs("scanprobe: the image is not listed as a disk\n", stderr);
            return 1;
        }
        app.drives.setCurrentDrive(app.drives.list, const_cast<DriveListNode*>(disk));
        target.driveId = 0x80;
        target.sourceSectors = disk->disk->totalSectors;
        target.diskSectors = disk->disk->totalSectors;
    }
    ThreadForSearchVolume search;
    if (status)
        QObject::connect(&search, &ThreadForSearchVolume::ProcessInfo, [](const QString& text) {
            if (!text.isEmpty())
                std::fprintf(stderr, "status\t%s\n", text.toUtf8().constData());
        });
    if (!search.SearchHere(deep ? 1 : 0, target, app.drives.list))
        return 1;
    const std::vector<DriveListNode*> installed = InstallFoundVolumes(app, search.foundNodes());

    if (nodeId < 0) {
        for (const DriveListNode* n : installed)
            printNode(*n);
        return 0;
    }
    const DriveListNode* chosen = app.drives.list->findById(static_cast<std::uint16_t>(nodeId));
    if (!chosen || !chosen->volume) {
        std::fprintf(stderr, "scanprobe: no volume node %d\n", nodeId);
        return 1;
    }
    // Read through disk 0 whatever the source was: an image source's kinds
    // become the disk's.
    const bool derived = chosen->kind == kLostVolumeDeep || chosen->kind == kImageLostVolumeDeep;
    // The last field points into the chosen node's own volume record, so the drive list must keep
    // that node until scanMode returns.
    const PreparedVolume prepared{derived ? std::uint8_t{kLostVolumeDeep} : std::uint8_t{kLostVolumeQuick},
                                  chosen->volume->startSector, chosen->volume->sectorCount, &*chosen->volume};
    // A volume derived from its remains may have no boot sector to probe:
    // its file-system family names the engine.
    if (derived && !scanArgs.contains(QLatin1String("--engine"))) {
        // An --engine given by the caller wins. A family other than these three adds no option and
        // leaves the choice to the scan.
        const std::uint8_t family = chosen->volume->fsFamily;
        const char* engine = family == kFamilyNtfs ? "NTFS" : family == kFamilyFat ? "FAT" : family == kFamilyExt ? "ext" : nullptr;
        if (engine)
            scanArgs << QStringLiteral("--engine") << QLatin1String(engine);
    }
    platform::removeStaleRunTempDirs();
    // The result is held in rc so that this run's temporary folder is removed on failure as well
    // as on success.
    const int rc = scanMode(scanArgs, stdout, &prepared);
    platform::removeRunTempDir();
    return rc;
}

} // namespace scanprobe
