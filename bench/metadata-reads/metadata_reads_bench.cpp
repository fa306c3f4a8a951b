// metadata-reads: how much of a used volume each engine's quick scan reads
// against the metadata the volume holds, and its time against sleuthkit's
// `fls -r -p` (the disc's against `isoinfo -R -l`), in one table.
//
//   metadata_reads_bench [--work DIR] [--ext-files N] [--files N]
//                        [--kinds ext4,ntfs,exfat,fat32,hfsplus,iso9660] [--runs N]
//
// The volumes are made on the first run by make_volume.py (beside this
// file) through the drivers, written the way used disks are (files handed
// to the folders in turns): ext4 with --ext-files files (200,000 by
// default) in folders of 200, a tenth of them then deleted; NTFS, exFAT and
// FAT32 with --files files (20,000) in folders of 100, filled, thinned
// (every other file deleted) and refilled; HFS+ and ISO 9660 (Rock Ridge,
// read as a disc in the emulated optical drive) as xorriso writes them. Each
// image is kept in the work folder (default /work/benchwork/metadata-reads)
// with its .meta line: the metadata bytes it holds, counted from the
// volume's own structures (make_volume.py says which).
//
// Per volume: the quick scan into the program's found-entry store, the
// bytes and read calls it made through the counting source (first run; the
// disc's those of the process, /proc/self/io), the peak resident memory of
// that run and how much it grew over what the process held before it
// (+MB; the heap a larger scan before it left is reused, so run one kind at
// a time for its own figure), and the best of --runs runs (3) against the
// best of as many runs of the peer (the image in the page cache for both).
// "read / meta" above 2 means the scan reads its metadata more than twice.
// With --deep, one deep scan of each volume (not the disc) with the
// shipped signature catalogue too: the bytes it read against the image's
// size, and its time against dd's (bs=8M) best.
#include "bench/bench_process.h"
#include "bench/common/bench_tools.h"
#include "bench/common/counting_provider.h"
#include "bench/common/disc_scan.h"
#include "bench/common/fat_image_volume.h"
#include "bench/common/selected_volume.h"
#include "bench/common/stored_scan.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/signature_file.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/fat/dos_partition.h"
#include "engines/hfs/mac_file_sys.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Kind {
    const char* name;
    std::uint8_t fsCode;
    std::uint8_t fsFamily;
    int filesPerFolder;
    // The peer's arguments before the image: fls -r -p (with -f where it
    // does not find the type itself); for the disc isoinfo -R -l -i, since
    // fls's time grows with the square of a disc's files.
    QStringList peer;
    std::function<bool(FoundEntryStore&)> scan;
    bool disc = false;   // read as a disc in the emulated optical drive
    std::function<bool(FoundEntryStore&)> deep = {};
};

// A deep scan (the block scan with the signature catalogue and the passes
// after it) of the current volume by a fresh `Engine` into `store`.
template <class Engine>
bool deepScanInto(FoundEntryStore& store)
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 1;
    app.scan.SignatureSearchEnabled = 1;
    Engine engine;
    engine.setSink(&store);
    engine.setSwitchNoticeDelay(0);
    engine.Init();
    engine.AttachSource(false);
    engine.DeepScan();
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
    return true;
}

const std::vector<Kind>& kinds()
{
    static const QStringList kFls{QStringLiteral("fls"), QStringLiteral("-r"), QStringLiteral("-p")};
    static const std::vector<Kind> all{
        {"ext4", 0, kFamilyExt, 200, kFls, bench::quickScanInto<LinuxFileSys>, false, deepScanInto<LinuxFileSys>},
        {"ntfs", kFsNtfs, kFamilyNtfs, 100, kFls, bench::quickScanInto<NTFileSys>, false, deepScanInto<NTFileSys>},
        {"exfat", kFsExFat, kFamilyExFat, 100, kFls, bench::quickScanInto<CexFAT>, false, deepScanInto<CexFAT>},
        {"fat32", kFsFat32, kFamilyFat, 100, kFls, bench::quickScanInto<CDosPartition>, false,
         deepScanInto<CDosPartition>},
        {"hfsplus", 0, kFamilyHfsPlus, 100,
         QStringList{QStringLiteral("fls"), QStringLiteral("-f"), QStringLiteral("hfs")} + kFls.mid(1),
         bench::quickScanInto<MacFileSys>, false, deepScanInto<MacFileSys>},
        {"iso9660", 0, kFamilyOptical, 100,
         {QStringLiteral("isoinfo"), QStringLiteral("-R"), QStringLiteral("-l"), QStringLiteral("-i")},
         bench::discScanInto, true},
    };
    return all;
}

// The image as volume slot 0, its reads counted, and as the current volume
// of a quick scan of all types.
void selectImage(const QString& image, const Kind& kind)
{
    auto provider = std::make_unique<bench::CountingProvider>(image);
    provider->bindVolumeSlot(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    bench::selectVolume(static_cast<std::uint64_t>(QFileInfo(image).size()) / 512, kind.fsCode, 0, kind.fsFamily);
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
}

struct Row {
    const Kind* kind = nullptr;
    int files = 0;
    std::uint64_t metadata = 0;
    QString metadataParts;
    std::uint64_t bytes = 0;
    std::uint64_t reads = 0;
    long peakKiB = 0;
    long beforeKiB = 0;   // resident before the scan
    bench::StoredScan ours;
    double peer = -1;
    int peerLines = 0;
    // --deep: one deep scan, the bytes it read, and dd's best time
    std::uint64_t imageBytes = 0;
    double deep = -1;
    std::uint64_t deepBytes = 0;
    std::size_t deepEntries = 0;
    double dd = -1;
};

int peerLineCount(const QStringList& args)
{
    QProcess p;
    p.start(bench::toolPath(args.front()), args.mid(1));
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return static_cast<int>(p.readAllStandardOutput().count('\n'));
}

bool measure(const QString& work, const Kind& kind, int files, int runs, bool deep, Row& row)
{
    row.kind = &kind;
    row.files = files;
    const QString image = QDir(work).filePath(QStringLiteral("%1-%2.img").arg(QLatin1String(kind.name)).arg(files));
    if (!QFileInfo::exists(image)) {
        std::fprintf(stderr, "metadata-reads: making %s\n", qPrintable(image));
        if (!bench::runQuiet(QStringLiteral(QDR_BENCH_SOURCE_DIR "/make_volume.py"),
                             {QLatin1String(kind.name), image, QString::number(files),
                              QString::number(std::max(1, files / kind.filesPerFolder))}))
            return false;
    }
    QFile meta(image + QStringLiteral(".meta"));
    if (!meta.open(QIODevice::ReadOnly))
        return false;
    const QString line = QString::fromUtf8(meta.readAll()).trimmed();
    row.metadata = line.section(QLatin1Char(' '), 0, 0).toULongLong();
    row.metadataParts = line.section(QLatin1Char(' '), 1);

    GlobalApp& app = GlobalAppInstance();
    CCDInfo discs;
    if (kind.disc) {
        opticalDriveSource() = emulatedOpticalDriveSource({image});
        discs.EnumerateOpticalDrives();
        if (discs.drives.empty())
            return false;
        discs.CurrentNode = discs.drives.front().get();
        app.drives.OpticalDriveInfo = &discs;
        app.scan.RecoverAllTypes = 1;
    } else {
        selectImage(image, kind);
    }
    bench::warmUp(image);
    bench::bytesRead() = 0;
    bench::readCalls() = 0;
    const std::uint64_t bytesBefore = bench::processBytesRead();
    const std::uint64_t readsBefore = bench::processReadCalls();
    bench::resetPeakResident();
    row.beforeKiB = bench::peakResidentKiB();
    const bench::StoredScan first = bench::timeStoredScan(1, kind.scan);
    row.peakKiB = bench::peakResidentKiB();
    row.bytes = kind.disc ? bench::processBytesRead() - bytesBefore : bench::bytesRead().load();
    row.reads = kind.disc ? bench::processReadCalls() - readsBefore : bench::readCalls().load();
    if (first.seconds >= 0)
        row.ours = bench::timeStoredScan(runs, kind.scan);
    row.imageBytes = static_cast<std::uint64_t>(QFileInfo(image).size());
    if (deep && kind.deep && row.ours.seconds > 0) {
        bench::bytesRead() = 0;
        const bench::StoredScan scanned = bench::timeStoredScan(1, kind.deep);
        row.deep = scanned.seconds;
        row.deepEntries = scanned.entries;
        row.deepBytes = bench::bytesRead();
        row.dd = bench::bestOf(runs, [&] {
            return bench::runQuiet(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                                         QStringLiteral("bs=8M")});
        });
    }
    app.drives.setCurrentDrive(nullptr, nullptr);
    app.drives.OpticalDriveInfo = nullptr;
    if (row.ours.seconds < 0)
        return false;

    const QStringList peer = kind.peer + QStringList{image};
    row.peerLines = peerLineCount(peer);
    row.peer = bench::bestOf(runs, [&] { return bench::runQuiet(bench::toolPath(peer.front()), peer.mid(1)); });
    return row.ours.seconds > 0 && row.peer > 0;
}

void printTable(const std::vector<Row>& rows)
{
    std::printf("\n%-8s %8s %10s %10s %8s %8s %9s %9s %8s %8s %7s %9s %9s\n", "volume", "files", "meta MiB", "read MiB",
                "read/meta", "reads", "ours s", "peer s", "ours/peer", "RSS MB", "+MB", "entries", "peer lines");
    for (const Row& r : rows) {
        const double mib = 1024.0 * 1024.0;
        std::printf("%-8s %8d %10.2f %10.2f %8.2f %8llu %9.3f %9.3f %8.2f %8.1f %7.1f %9zu %9d\n", r.kind->name,
                    r.files, static_cast<double>(r.metadata) / mib, static_cast<double>(r.bytes) / mib,
                    r.metadata ? static_cast<double>(r.bytes) / static_cast<double>(r.metadata) : 0.0,
                    static_cast<unsigned long long>(r.reads), r.ours.seconds, r.peer, r.ours.seconds / r.peer,
                    static_cast<double>(r.peakKiB) / 1024.0, static_cast<double>(r.peakKiB - r.beforeKiB) / 1024.0,
                    r.ours.entries, r.peerLines);
    }
    std::printf("\nmetadata counted (bytes), and the peer:\n");
    for (const Row& r : rows)
        std::printf("  %-8s %s; %s\n", r.kind->name, qPrintable(r.metadataParts), qPrintable(r.kind->peer.join(u' ')));
    std::printf("aim: read/meta at most 2, ours/peer at most 1\n");
    bool deep = false;
    for (const Row& r : rows)
        deep = deep || r.deep >= 0;
    if (!deep)
        return;
    std::printf("\n%-8s %10s %10s %10s %9s %9s %8s %9s\n", "deep", "image MiB", "read MiB", "read/image", "ours s",
                "dd s", "ours/dd", "entries");
    for (const Row& r : rows) {
        if (r.deep < 0)
            continue;
        const double mib = 1024.0 * 1024.0;
        std::printf("%-8s %10.1f %10.1f %10.2f %9.2f %9.2f %8.2f %9zu\n", r.kind->name,
                    static_cast<double>(r.imageBytes) / mib, static_cast<double>(r.deepBytes) / mib,
                    static_cast<double>(r.deepBytes) / static_cast<double>(r.imageBytes), r.deep, r.dd,
                    r.dd > 0 ? r.deep / r.dd : 0.0, r.deepEntries);
    }
    std::printf("aim: read/image about 1 (each byte once)\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString work = QStringLiteral("/work/benchwork/metadata-reads");
    int extFiles = 200000;
    int files = 20000;
    int runs = 3;
    bool deep = false;
    QStringList wanted;
    for (int i = 1; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        if (args[i] == QLatin1String("--deep")) {
            deep = true;
            continue;
        }
        if (args[i] == QLatin1String("--work")) {
            work = value;
        } else if (args[i] == QLatin1String("--ext-files")) {
            extFiles = value.toInt();
        } else if (args[i] == QLatin1String("--files")) {
            files = value.toInt();
        } else if (args[i] == QLatin1String("--runs")) {
            runs = std::max(1, value.toInt());
        } else if (args[i] == QLatin1String("--kinds")) {
            wanted = value.split(QLatin1Char(','));
        } else {
            std::fprintf(stderr, "usage: metadata_reads_bench [--work DIR] [--ext-files N] [--files N] "
                                 "[--kinds ext4,ntfs,exfat,fat32,hfsplus,iso9660] [--runs N] [--deep]\n");
            return 2;
        }
        ++i;
    }
    work = QFileInfo(work).absoluteFilePath();
    if (deep) {
        const QString catalogue =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../../carving/FileSignatures.cfg");
        if (!QFileInfo::exists(catalogue)) {
            std::fprintf(stderr, "metadata-reads: no FileSignatures.cfg at %s\n", qPrintable(catalogue));
            return 1;
        }
        GlobalAppInstance().store.ActiveSignatureList =
            std::make_shared<const std::vector<SignatureRecord>>(LoadSignatureFile(catalogue).active);
    }
    QDir().mkpath(work);
    std::vector<Row> rows;
    for (const Kind& kind : kinds()) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(kind.name)))
            continue;
        Row row;
        if (!measure(work, kind, std::string_view(kind.name) == "ext4" ? extFiles : files, runs, deep, row)) {
            std::fprintf(stderr, "metadata-reads: %s failed (needs root, a loop device, /dev/fuse and the tools)\n",
                         kind.name);
            return 1;
        }
        std::fprintf(stderr, "metadata-reads: %s measured\n", kind.name);
        rows.push_back(row);
    }
    printTable(rows);
    return 0;
}
