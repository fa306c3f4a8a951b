// scanprobe: a test-support program that drives the engines the way the GUI
// does, on image files presented as disks, and prints what they produce.
//
//   scanprobe --drives [--removable] IMAGE [[--removable] IMAGE ...]
//       Presents the images as physical disks 0, 1, ... (fixed unless marked
//       removable), builds the drive list with the volumes of Mac-formatted
//       disks, as a drive refresh does, and prints one line per node:
//       id, kind, start sector, sector count, file-system name, name, and
//       label (a volume's label, a disk's title) (tabs).
//       Without images: the drive list of this machine (--system-drives).
//   scanprobe --image-volumes IMAGE [--scan N [scan options]]
//       Lists the volumes inside one disk-image file, in the same format
//       without the label.
//       With --scan N the N-th volume (from 1) is selected as the imaging
//       pages select it (the current drive, read from the image) and
//       scanned; it prints what --deep, --extract and the other scan
//       options print for an image.
//   scanprobe [--deep] [--removable] [--engine NAME] [--signatures FILE] [--user-signatures FILE]
//             [--category NAME]...
//             [--fail-sectors FIRST[+COUNT]]... [--unreadable]
//             [--extract DIR] [--recover DIR [--zip-all | --zip-each]] IMAGE
//       Presents IMAGE as a volume, runs the quick scan (deep scan with
//       --deep) of the engine whose row in the engine table accepts the
//       first sector to its end (--engine NAME, a row's name such as NTFS,
//       FAT or exFAT, picks the engine when the boot sector no longer tells; --fail-sectors makes
//       reads of those sectors of the image fail, as bad sectors; --signatures loads
//       the signature file a deep scan carves with; --user-signatures FILE loads
//       the catalogues as the program's start-up does: FILE when it exists,
//       else the --signatures one, carving only the types chosen in it) and
//       prints one line per found
//       entry: F or D, deleted 0 or 1, size in bytes, the path from the
//       result root with "/" between names, and partly unreadable 0 or 1
//       (its structures could not all be read; tabs between fields). With
//       --fail-sectors or --unreadable the entries are followed by one line
//       per unreadable range the scan met: "unreadable", its first sector,
//       its sectors and its reason (io, beyond-end, truncated, not-open), and
//       "unreadable-root" when the result root is flagged partly unreadable
//       (its folder could not be read whole). With
//       --extract every found file's data, read back through the engine, is
//       written under DIR at that path. With --camera-codes a carved movie's
//       line ends in a sixth field "camera=N" when a camera model was stored.
//       --progress prints every progress figure the scan shows to stderr as
//       it comes: "progress", the value, the maximum in force and the
//       entries listed by then (tabs between; the maximum is 0 from a
//       reset until one is set); "progress", "reset" when a phase or a pass
//       starts anew.
//       --totals ends the listing with "T", the found files and the found
//       bytes (the "Data Recoverable" figure), tabs between.
//       --removable presents the volume as a removable card (drive type
//       "REMOVABLE"), so that --recover rebuilds carved camera clips.
//   scanprobe --raid LEVEL:BLOCK_KIB:ORDER[:START_SECTOR] MEMBER... [--scan N [scan options]]
//       Presents the member image files as disks 0, 1, ... ("-" for a missing
//       member) and reads the virtual volume of a RAID 0, 5 or 6 array
//       (ORDER left-sync, left-async, right-sync or right-async, the four
//       parity orders; ignored for RAID 0; parity repetition 1) through the
//       sector entry point in RAID mode. Walks its partition table and prints
//       the virtual disk and its volumes as --drives does; with --scan N
//       scans the N-th volume listed (from 1) and prints what --deep,
//       --extract and the other scan options print for an image.
//   scanprobe --search [--deep] [--image] IMAGE [--node ID [scan options]]
//       The lost-volume search over IMAGE (see search_mode.h).
//   scanprobe --optical [--extract DIR] [--fail-sectors FIRST[+COUNT]]... [--unreadable] [--progress]
//             [--recover DIR [--zip-all | --zip-each]] IMAGE
//       Presents a disc image through the emulated optical drive, runs the
//       data-disc scan to its end and prints one line per item as the scan
//       does, the path starting at "Session N", with a sixth field holding
//       the recording time's two numbers (hhmmss ddmmyyyy); --fail-sectors
//       and --unreadable as for a volume (512-byte sectors: the disc sectors
//       that hold them fail). --extract reads
//       every file back through the scanner under DIR; --recover saves
//       every file through the saving thread as --recover does for volumes.
//   scanprobe --language CODE MODE...
//       Any of the above with the program's catalogue of that language
//       installed; with --status a scan also prints its status lines and
//       phase texts to stderr ("status", tab, text).
//   scanprobe --system-drives
//       Builds the drive list from this machine's block devices (a manual
//       check against lsblk; devices the user may not open are still listed).
#include "core/drive_list_builder.h"
#include "core/drive_reload.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/image_volume_list.h"
#include "core/limits.h"
#include "core/partition_walk.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/raid_layout.h"
#include "core/termination_signals.h"
#include "imaging/image_volumes.h"
#include "tests/tools/scan_mode.h"
#include "tests/tools/search_mode.h"
#include "tests/tools/optical_mode.h"
#include "platform/block_device_providers.h"
#include "platform/process_launcher.h"
#include "resources/resources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTranslator>
#include <cstdio>

namespace {

// With `withLabel` a seventh column: a volume's label (the name the pages
// give it) or a disk's title.
void printNode(const DriveListNode& node, const QHash<int, QString>& diskNames, bool withLabel = false)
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
    QString label;
    if (withLabel && node.volume)
        label = node.volume->label;
    else if (withLabel && node.disk)
        label = DiskTitle(*node.disk, QStringLiteral("Untitled Disk"));
    std::fputs((withLabel ? line.chopped(1) + QLatin1Char('\t') + label + QLatin1Char('\n') : line).toUtf8().constData(),
               stdout);
}

int usage()
{
    std::fputs("usage: scanprobe --drives [[--removable] IMAGE...]\n"
               "       scanprobe --image-volumes IMAGE [--scan N [scan options]]\n"
               "       scanprobe --system-drives\n"
               "       scanprobe --search [--deep] [--image] IMAGE [--node ID [scan options]]\n"
               "       scanprobe --raid LEVEL:BLOCK_KIB:ORDER[:START_SECTOR] MEMBER... [--scan N [scan options]]\n"
               "       scanprobe --optical [--extract DIR] [--fail-sectors FIRST[+COUNT]]... [--unreadable] [--recover DIR [--zip-all | --zip-each]] IMAGE\n"
               "       scanprobe [--language CODE] [--deep] [--status] [--progress] [--removable] [--camera-codes] [--totals] [--engine NAME] [--signatures FILE] [--category NAME]... [--extract DIR]\n"
               "                 [--user-signatures FILE] [--recover DIR [--zip-all | --zip-each]] IMAGE\n",
               stderr);
    return 2;
}

// An optional "--scan N" (N from 1) at the start of `args`, taken off them;
// `index` stays 0 without one. False for a malformed one.
bool takeScanIndex(QStringList& args, int& index)
{
    if (args.isEmpty())
        return true;
    bool ok = false;
    if (args.size() < 2 || args[0] != QLatin1String("--scan") || (index = args[1].toInt(&ok), !ok) || index < 1)
        return false;
    args = args.mid(2);
    return true;
}

int imageVolumesMode(QStringList args)
{
    if (args.isEmpty())
        return usage();
    const QString image = args.takeFirst();
    int scanIndex = 0;
    if (!takeScanIndex(args, scanIndex))
        return usage();
    if (!QFileInfo::exists(image)) {
        std::fprintf(stderr, "scanprobe: cannot open %s\n", qPrintable(image));
        return 1;
    }
    if (scanIndex == 0) {
        DriveList list;
        CreateImageDriveList(list, image);
        list.forEach([](const DriveListNode& n) { printNode(n, {}); });
        return 0;
    }
    // As the Recovery from Image page does: the volume rows, then the row's
    // start sector selects the volume, which is then read from the image.
    const std::vector<ImagePartitionRow> rows = ListImagePartitions(image);
    if (static_cast<std::size_t>(scanIndex) > rows.size()) {
        std::fprintf(stderr, "scanprobe: the image has %zu volumes\n", rows.size());
        return 1;
    }
    const DriveListNode* node =
        SelectImageVolume(GlobalAppInstance().drives, image, rows[static_cast<std::size_t>(scanIndex - 1)].startSector);
    if (!node)
        return 1;
    const scanprobe::PreparedVolume prepared{kImageInnerVolume, node->volume->startSector, node->volume->sectorCount};
    platform::removeStaleRunTempDirs();
    const int rc = scanprobe::scanMode(args, stdout, &prepared);
    platform::removeRunTempDir();
    return rc;
}

int systemDrivesMode(QStringList args)
{
    if (!args.isEmpty())
        return usage();
    QHash<int, QString> diskNames;
    for (const platform::PhysicalDiskInfo& d : platform::blockDevices().physicalDisks())
        diskNames.insert(d.number, d.name);
    const DriveListBuild build = BuildReloadedDriveList();
    build.list->forEach([&](const DriveListNode& n) { printNode(n, diskNames, true); });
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
    build.list->forEach([&](const DriveListNode& n) { printNode(n, diskNames, true); });
    return 0;
}

// LEVEL:BLOCK_KIB:ORDER[:START_SECTOR] and the members into GlobalApp's RAID
// model; the member files become disks 0, 1, ... (so no more than there are
// physical disk numbers)
bool setUpRaid(const QString& spec, const QStringList& members, std::uint64_t& virtualSectors)
{
    const QStringList parts = spec.split(u':');
    if (parts.size() < 3 || parts.size() > 4 || members.isEmpty() || members.size() > platform::kMaxPhysicalDisks)
        return false;
    bool ok = true;
    const int level = parts[0].toInt(&ok);
    const std::uint32_t kib = ok ? parts[1].toUInt(&ok) : 0;
    const std::uint64_t start = ok && parts.size() == 4 ? parts[3].toULongLong(&ok) : 0;
    static const char* orders[] = {"left-sync", "left-async", "right-sync", "right-async"};
    int order = -1;
    for (int i = 0; i < 4; ++i)
        if (parts[2] == QLatin1String(orders[i]))
            order = i;
    if (!ok || (level != 0 && level != 5 && level != 6) || kib == 0 || kib > limits::kMaxRaidBlockSectors / 2 ||
        (level != 0 && order < 0))
        return false;

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    VirtualRaidVolume& raid = GlobalAppInstance().raid;
    raid.level = static_cast<std::uint8_t>(level);
    raid.parityRepetition = 1;
    raid.memberCount = static_cast<std::int32_t>(members.size());
    raid.blockSectors = kib * 2;
    raid.blockBytes = static_cast<std::uint64_t>(kib) * 1024;
    raid.members.clear();
    int missing = 0;
    std::uint64_t memberSectors = UINT64_MAX;
    for (int i = 0; i < members.size(); ++i) {
        RaidMember m;
        m.startSector = start;
        if (members[i] == QLatin1String("-")) {
            m.disk = -(++missing);
        } else {
            const QFileInfo file(members[i]);
            if (!file.isFile()) {
                std::fprintf(stderr, "scanprobe: not a file: %s\n", qPrintable(members[i]));
                return false;
            }
            m.disk = i;
            provider->setPhysicalDisk(i, file.absoluteFilePath());
            memberSectors = std::min<std::uint64_t>(memberSectors, static_cast<std::uint64_t>(file.size()) / 512);
        }
        raid.members.push_back(m);
    }
    if (memberSectors == UINT64_MAX || missing > (level == 6 ? 2 : level == 5 ? 1 : 0)) {
        std::fprintf(stderr, "scanprobe: too many missing members\n");
        return false;
    }
    raid.missingMembers = -missing;
    if (level == 5)
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>((members.size() - 1) * members.size());
    BuildParityLayoutRows(raid, ParityOrderCode(order));
    if (!RaidModelUsable(raid))
        return false;
    platform::installBlockDeviceProvider(std::move(provider));
    // Whole rows below the smallest member's end.
    const std::uint64_t perRow = static_cast<std::uint64_t>(members.size() - (level == 0 ? 0 : level == 5 ? 1 : 2));
    const std::uint64_t rows = memberSectors > start ? (memberSectors - start) / raid.blockSectors : 0;
    virtualSectors = rows * perRow * raid.blockSectors;
    raid.RaidSourceActive = 1;
    return true;
}

int raidMode(QStringList args)
{
    if (args.isEmpty())
        return usage();
    const QString spec = args.takeFirst();
    QStringList members;
    while (!args.isEmpty() && (!args.first().startsWith(QLatin1String("--"))))
        members << args.takeFirst();
    int scanIndex = 0;
    if (!takeScanIndex(args, scanIndex))
        return usage();
    std::uint64_t virtualSectors = 0;
    if (!setUpRaid(spec, members, virtualSectors))
        return usage();

    // The virtual disk's tables, read through the sector entry point.
    const SectorReader read = [](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        return ReadSectors(0x80, sector, buffer, bytes);
    };
    DriveList list;
    PartitionWalkContext ctx;
    ctx.diskSectors = virtualSectors;
    AppendImageVolumes(list, QStringLiteral("RAID"), read, ctx);
    std::vector<const DriveListNode*> volumes;
    list.forEach([&](const DriveListNode& n) { volumes.push_back(&n); });

    if (scanIndex == 0) {
        DriveListNode disk;
        disk.kind = kRaidDisk;
        DiskRecord record;
        record.driveNumber = 0xFF;
        record.totalSectors = virtualSectors;
        disk.disk = record;
        printNode(disk, {{0xFF - 0x80, QStringLiteral("RAID%1").arg(GlobalAppInstance().raid.level)}});
        for (const DriveListNode* v : volumes) {
            DriveListNode shown = *v;
            shown.kind = kRaidVolume;
            printNode(shown, {});
        }
        return 0;
    }
    if (static_cast<std::size_t>(scanIndex) > volumes.size()) {
        std::fprintf(stderr, "scanprobe: the array has %zu volumes\n", volumes.size());
        return 1;
    }
    const VolumeRecord& v = *volumes[static_cast<std::size_t>(scanIndex - 1)]->volume;
    const scanprobe::PreparedVolume prepared{kRaidVolume, v.startSector, v.sectorCount};
    platform::removeStaleRunTempDirs();
    const int rc = scanprobe::scanMode(args, stdout, &prepared);
    platform::removeRunTempDir();
    return rc;
}

int searchMode(QStringList args)
{
    return scanprobe::searchMode(std::move(args), [](const DriveListNode& n) { printNode(n, {}); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --language CODE before the mode: the program's compiled-in catalogue of
    // that language (de, fr, it, es, ja, zh) is installed, as start-up does.
    QTranslator translator;
    if (args.size() >= 2 && args.first() == QLatin1String("--language")) {
        if (!translator.load(resources::translationFile(args[1]))) {
            std::fprintf(stderr, "scanprobe: no catalogue for %s\n", qPrintable(args[1]));
            return 2;
        }
        QCoreApplication::installTranslator(&translator);
        args = args.mid(2);
    }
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
        {"--raid", raidMode},
        {"--search", searchMode},
        {"--optical", [](QStringList a) { return scanprobe::opticalMode(a); }},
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
