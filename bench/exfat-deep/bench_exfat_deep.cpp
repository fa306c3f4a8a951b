// exfat-deep: the exFAT deep scan's rate against dd on the same image, and
// against the NTFS deep scan on an NTFS volume of the same size and content.
//
//   bench_exfat_deep [--size-mib N] [--pictures N] [--cluster-bytes N] [--work DIR]
//
// Makes an exFAT volume with mkfs.exfat (2 GiB, 4 KiB clusters by default)
// holding 20 files copied in through exfat-fuse (bench/exfat-deep/
// make_image.sh: root, /dev/fuse), and an NTFS volume of the same size and
// cluster size with mkntfs holding the same 20 files (ntfscp). The free
// clusters of both are filled with the same random data and the same N
// ImageMagick pictures (JPEG, progressive JPEG, PNG, GIF, BMP) are written
// at free clusters. Then times, with the page cache holding both images
// (each dropped from it and read back in by dd, so that both are held alike):
//   dd        reading each image (bs=8M)
//   exFAT     the engine's whole deep scan of the exFAT image (FAT copy,
//             cluster map, cluster loop with the shipped signature
//             catalogue, the passes after it)
//   NTFS      the NTFS engine's whole deep scan of the NTFS image
// dd and the two deep scans run in turn five times and the best time of
// each counts; the deep scans are timed without writing their carved files,
// which the last round writes out to be compared with the pictures. Prints
// each time and rate, each scan's rate as a share of dd's on its image, the
// exFAT scan's as a share of the NTFS scan's, and how many pictures each
// recovered byte-identical.
#include "bench/common/bench_tools.h"
#include "bench/common/carved_sink.h"
#include "bench/common/counting_provider.h"
#include "bench/common/selected_volume.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int kRounds = 5;

// The exFAT image's clusters: the cluster heap, and the free ones as the
// allocation bitmap (in consecutive clusters, as mkfs.exfat makes it) says.
bool exFatLayout(const QString& image, bench::ClusterLayout& layout)
{
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray boot = f.read(512);
    if (boot.size() < 512)
        return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
    const std::uint32_t sectorShift = b[108];
    const std::uint32_t clusterShift = b[109];
    if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25)
        return false;
    const std::uint64_t heap = static_cast<std::uint64_t>(bytes::le32(b + 88)) << sectorShift;
    const std::uint32_t clusters = bytes::le32(b + 92);
    const std::uint32_t root = bytes::le32(b + 96);
    layout.clusterBytes = 1ull << (sectorShift + clusterShift);
    layout.firstClusterOffset = heap;   // cluster 2
    if (root < 2 || clusters == 0)
        return false;
    f.seek(static_cast<qint64>(heap + (root - 2) * layout.clusterBytes));
    const QByteArray dir = f.read(static_cast<qint64>(layout.clusterBytes));
    for (qsizetype at = 0; at + 32 <= dir.size(); at += 32) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(dir.constData() + at);
        if (e[0] != 0x81)
            continue;
        const std::uint32_t first = bytes::le32(e + 20);
        const std::uint64_t length = bytes::le64(e + 24);
        if (first < 2 || length < (clusters + 7) / 8)
            return false;
        f.seek(static_cast<qint64>(heap + (first - 2) * layout.clusterBytes));
        const QByteArray bitmap = f.read(static_cast<qint64>((clusters + 7) / 8));
        if (bitmap.size() < static_cast<qsizetype>((clusters + 7) / 8))
            return false;
        layout.free.assign(clusters, false);
        for (std::uint32_t k = 0; k < clusters; ++k)
            layout.free[k] = !((static_cast<std::uint8_t>(bitmap[k / 8]) >> (k % 8)) & 1);
        return true;
    }
    return false;
}

// Presents the image as the current volume: the exFAT one as volume slot 0,
// the NTFS one inside physical disk 0 (0x80).
void presentVolume(const QString& image, std::uint8_t fsCode)
{
    bench::selectVolume(static_cast<std::uint64_t>(QFileInfo(image).size()) / 512, fsCode,
                        fsCode == kFsNtfs ? 0x80 : 0);
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    app.scan.StopRequested = 0;
    app.scan.SignatureSearchEnabled = 1;
}

struct ScanResult {
    double seconds = -1;   // best of the runs, deep scan only
    double cpuSeconds = -1;   // the process's processor time in that run: the scan's thread and its readers
    double timesRead = 0;     // bytes the last run read through the provider / image bytes
    std::size_t entries = 0;
    std::size_t carved = 0;
};

// Processor time (user and system) of the child processes waited for so far.
double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's processor time: a deep scan's loop has its windows read and
// looked at on reader threads of its own.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One deep scan of `image` by a fresh engine of type Engine, its time kept
// in `result` when it is the best so far; with `outDir` the carved files are
// written there afterwards.
template <class Engine>
void deepScan(const QString& image, std::uint8_t fsCode, ScanResult& result, const QString& outDir = {})
{
    presentVolume(image, fsCode);
    bench::CarvedSink sink;
    Engine engine;
    QElapsedTimer timer;
    const double cpuBefore = processCpuSeconds();
    bench::bytesRead() = 0;
    timer.start();
    engine.setSink(&sink);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    GlobalAppInstance().scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    result.timesRead =
        static_cast<double>(bench::bytesRead().load()) / static_cast<double>(std::max<qint64>(1, QFileInfo(image).size()));
    if (result.seconds < 0 || seconds < result.seconds) {
        result.seconds = seconds;
        result.cpuSeconds = cpuSeconds;
    }
    result.entries = sink.entries;
    result.carved = sink.carved.size();
    if (!outDir.isEmpty()) {
        QDir(outDir).removeRecursively();
        QDir().mkpath(outDir);
        bench::writeCarvedFiles(engine, sink.carved, outDir);
    }
    engine.setSink(nullptr);
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 2048, temp, setup, 4096))
        return 1;
    const std::uint64_t sizeMib = setup.sizeMib;
    const QString work = setup.work;
    const SignatureLists lists = LoadSignatureFile(setup.catalogue);
    GlobalAppInstance().store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);

    std::printf("making %d pictures with ImageMagick, a %llu MiB exFAT and a %llu MiB NTFS volume...\n",
                setup.pictures, static_cast<unsigned long long>(sizeMib), static_cast<unsigned long long>(sizeMib));
    std::fflush(stdout);
    const QStringList pics = bench::makePictures(work + QStringLiteral("/pics"), setup.pictures);
    const QString docs = work + QStringLiteral("/docs");
    QDir().mkpath(docs);
    const QString exImage = work + QStringLiteral("/exfat-deep.img");
    const QString ntImage = work + QStringLiteral("/ntfs-deep.img");
    std::vector<QByteArray> exHashes;
    std::vector<QByteArray> ntHashes;
    bench::ClusterLayout layout;
    if (pics.isEmpty() || bench::writeDocuments(docs).isEmpty() ||
        !bench::runTool(QStringLiteral(QDR_BENCH_SOURCE_DIR "/make_image.sh"),
                        {exImage, QString::number(sizeMib), QString::number(setup.clusterBytes), docs}) ||
        !exFatLayout(exImage, layout) || !bench::fillFreeClusters(exImage, layout, pics, exHashes)) {
        std::fprintf(stderr, "cannot make %s (needs root, /dev/fuse, mkfs.exfat, exfat-fuse, convert)\n",
                     qPrintable(exImage));
        return 1;
    }
    if (!bench::makeNtfsPictureImage(ntImage, sizeMib, setup.clusterBytes, pics, work, ntHashes)) {
        std::fprintf(stderr, "cannot make %s (needs mkntfs, ntfscp, blkls)\n", qPrintable(ntImage));
        return 1;
    }
    std::printf("images: %llu MiB each, %u-byte clusters, 20 files, free clusters random; pictures in free "
                "clusters: exFAT %zu, NTFS %zu\n\n",
                static_cast<unsigned long long>(sizeMib), setup.clusterBytes, exHashes.size(), ntHashes.size());

    // Reads are counted, so that the scans can tell how often they read their image.
    auto provider = std::make_unique<bench::CountingProvider>(ntImage);
    provider->bindVolumeSlot(0, exImage);
    platform::installBlockDeviceProvider(std::move(provider));

    // Both images leave the page cache and are read back into it the same
    // way (how a file came into the cache changes how fast it is read from
    // there). Then rounds of dd, the exFAT scan and the NTFS scan in turn,
    // so that all three meet the same machine load; the best of each counts.
    const auto ddArgs = [](const QString& image) {
        return QStringList{QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")};
    };
    bench::runTool(QStringLiteral("sync"), {});
    for (const QString& image : {exImage, ntImage}) {
        bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("iflag=nocache"),
                                              QStringLiteral("count=0")});
        bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                              QStringLiteral("bs=8M")});
    }
    const QString exDir = work + QStringLiteral("/exfat-carved");
    const QString ntDir = work + QStringLiteral("/ntfs-carved");
    double dd = -1;     // the exFAT image
    double ddNt = -1;   // the NTFS image
    double ddCpu = -1;  // dd's processor time on the exFAT image
    ScanResult ex;
    ScanResult nt;
    const auto keepBest = [](double& best, double t) {
        if (t > 0 && (best < 0 || t < best))
            best = t;
    };
    for (int round = 0; round < kRounds; ++round) {
        const double cpuBefore = childCpuSeconds();
        keepBest(dd, bench::timeTool(QStringLiteral("dd"), ddArgs(exImage)));
        keepBest(ddCpu, childCpuSeconds() - cpuBefore);
        keepBest(ddNt, bench::timeTool(QStringLiteral("dd"), ddArgs(ntImage)));
        const bool last = round + 1 == kRounds;
        deepScan<CexFAT>(exImage, kFsExFat, ex, last ? exDir : QString());
        deepScan<NTFileSys>(ntImage, kFsNtfs, nt, last ? ntDir : QString());
    }
    if (dd <= 0 || ddNt <= 0 || ex.seconds <= 0 || nt.seconds <= 0) {
        std::fprintf(stderr, "a timed run failed\n");
        return 1;
    }

    int exFiles = 0;
    int ntFiles = 0;
    const int exSame = bench::countIdentical(exDir, exHashes, &exFiles);
    const int ntSame = bench::countIdentical(ntDir, ntHashes, &ntFiles);
    const double mib = static_cast<double>(sizeMib);
    std::printf("%-24s %9s %9s %8s %16s\n", "", "seconds", "MiB/s", "files", "byte-identical");
    std::printf("%-24s %9.3f %9.1f\n", "dd, exFAT image", dd, mib / dd);
    std::printf("%-24s %9.3f %9.1f\n", "dd, NTFS image", ddNt, mib / ddNt);
    std::printf("%-24s %9.3f %9.1f %8d %13d/%zu\n", "exFAT deep scan", ex.seconds, mib / ex.seconds, exFiles, exSame,
                exHashes.size());
    std::printf("%-24s %9.3f %9.1f %8d %13d/%zu\n", "NTFS deep scan", nt.seconds, mib / nt.seconds, ntFiles, ntSame,
                ntHashes.size());
    std::printf("\nexFAT deep scan entries: %zu (%zu carved); NTFS deep scan entries: %zu (%zu carved)\n", ex.entries,
                ex.carved, nt.entries, nt.carved);
    std::printf("exFAT deep scan: %.3f s of processor time, read %.3f times the image\n", ex.cpuSeconds,
                ex.timesRead);
    std::printf("dd, exFAT image: %.3f s of processor time; exFAT deep scan at %.1f%% of dd's rate by processor time\n",
                ddCpu, ex.cpuSeconds > 0 ? 100.0 * ddCpu / ex.cpuSeconds : 0.0);
    std::printf("NTFS deep scan:  %.3f s of processor time, read %.3f times the image\n", nt.cpuSeconds,
                nt.timesRead);
    std::printf("exFAT deep scan rate / dd rate (exFAT image): %5.1f%% (aim >= 90%%: %s)\n", 100.0 * dd / ex.seconds,
                dd / ex.seconds >= 0.9 ? "met" : "NOT met");
    std::printf("NTFS deep scan rate / dd rate (NTFS image):   %5.1f%%\n", 100.0 * ddNt / nt.seconds);
    std::printf("exFAT deep scan rate / NTFS deep scan rate:   %5.1f%% (at least 80%% wanted)\n",
                100.0 * nt.seconds / ex.seconds);
    std::printf("\nexFAT image:\n");
    bench::printPhotorecBeside(exImage, work, mib, ex.seconds, exHashes, exSame);
    return 0;
}
