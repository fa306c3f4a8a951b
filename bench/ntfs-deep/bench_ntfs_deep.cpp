// The NTFS deep scan against the raw read rate of dd on the same NTFS volume image.
//
//   bench_ntfs_deep [--size-mib N] [--pictures N] [--cluster-bytes N] [--work DIR]
//
// Makes an NTFS volume with mkntfs (2 GiB by default), copies a few files in
// with ntfscp, fills its free clusters with random data and writes N
// ImageMagick pictures (JPEG, progressive JPEG, PNG, GIF, BMP) at random
// free clusters (sleuthkit's blkls tells which are free). Then times
//   ours      the engine's whole deep scan (cluster size, $Bitmap, the
//             record and cluster search, the result tree) with the shipped
//             signature catalogue, and every carved file written out
//   dd        reading the whole image (bs=8M), the ceiling of any scan
//   photorec  PhotoRec over the image (every file type)
// and prints the times, the ratios and how many of the pictures each side
// recovered byte-identical. The page cache holds the image for both alike
// (one warm-up read); each side runs twice and its best time counts.
#include "bench/common/bench_tools.h"
#include "bench/common/carved_sink.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// One deep scan of the image, every carved file written to outDir.
double scanOurs(const QString& image, const QString& outDir, std::size_t& entries, std::size_t& carved)
{
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.diskId = 0x80;
    volume.sectorCount = sectors;
    volume.endSector = sectors - 1;
    volume.fsCode = kFsNtfs;
    node.volume = volume;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);

    QElapsedTimer timer;
    timer.start();
    NTFileSys engine;
    bench::CarvedSink sink;
    engine.setSink(&sink);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    app.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    const double scanned = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    for (FoundEntryRecord& entry : sink.carved) {
        QFile out(QStringLiteral("%1/%2").arg(outDir).arg(entry.id));
        if (!out.open(QIODevice::WriteOnly))
            continue;
        engine.StreamFoundFile(entry, [&out](const std::uint8_t* d, std::size_t n) {
            return out.write(reinterpret_cast<const char*>(d), static_cast<qint64>(n)) == static_cast<qint64>(n);
        });
    }
    const double total = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("ours: %.2f s deep scan (%zu entries, %zu carved), %.2f s writing carved files\n", scanned,
                sink.entries, sink.carved.size(), total - scanned);
    entries = sink.entries;
    carved = sink.carved.size();
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 2048, temp, setup))
        return 1;
    const std::uint64_t sizeMib = setup.sizeMib;
    const int pictures = setup.pictures;
    const QString work = setup.work;
    const QString catalogue = setup.catalogue;
    const SignatureLists lists = LoadSignatureFile(catalogue);
    GlobalAppInstance().store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);

    std::printf("making %d pictures with ImageMagick and a %llu MiB NTFS volume...\n", pictures,
                static_cast<unsigned long long>(sizeMib));
    std::fflush(stdout);
    const QStringList pics = bench::makePictures(work + QStringLiteral("/pics"), pictures);
    const QString image = work + QStringLiteral("/ntfs-deep.img");
    std::vector<QByteArray> hashes;   // SHA-1 of every picture placed
    if (pics.isEmpty() || !bench::makeNtfsPictureImage(image, sizeMib, setup.clusterBytes, pics, work, hashes)) {
        std::fprintf(stderr, "cannot make %s (needs mkntfs, ntfscp, blkls, convert)\n", qPrintable(image));
        return 1;
    }
    std::printf("image: %llu MiB NTFS, 20 files copied in, free clusters random, %zu pictures in free clusters\n\n",
                static_cast<unsigned long long>(sizeMib), hashes.size());

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(provider));

    bench::timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    const QString oursDir = work + QStringLiteral("/ours");
    double ours = -1;
    double dd = -1;
    std::size_t entries = 0;
    std::size_t carved = 0;
    for (int round = 0; round < 2; ++round) {
        QDir(oursDir).removeRecursively();
        QDir().mkpath(oursDir);
        const double o = scanOurs(image, oursDir, entries, carved);
        if (ours < 0 || o < ours)
            ours = o;
        const double d = bench::timeTool(
            QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
        if (d > 0 && (dd < 0 || d < dd))
            dd = d;
    }
    const QString peerDir = work + QStringLiteral("/photorec");
    double photorec = -1;
    for (int round = 0; round < 2; ++round) {
        const double p = bench::timePhotorec(image, peerDir);
        if (p > 0 && (photorec < 0 || p < photorec))
            photorec = p;
    }
    int oursFiles = 0;
    const int oursSame = bench::countIdentical(oursDir, hashes, &oursFiles);
    const double mib = static_cast<double>(sizeMib);
    std::printf("\n%-10s %9s %9s %8s %16s\n", "tool", "seconds", "MiB/s", "files", "byte-identical");
    std::printf("%-10s %9.2f %9.1f %8d %13d/%zu\n", "ours", ours, mib / ours, oursFiles, oursSame, hashes.size());
    if (dd > 0) {
        std::printf("%-10s %9.2f %9.1f\n", "dd", dd, mib / dd);
        std::printf("\ndd / ours: %.2fx (the deep scan runs at %.0f%% of the raw read rate)\n", dd / ours, 100.0 * dd / ours);
    } else {
        std::printf("%-10s %9s\n", "dd", "failed");
    }
    if (photorec > 0) {
        int peerFiles = 0;
        const int peerSame = bench::countIdentical(peerDir, hashes, &peerFiles);
        std::printf("%-10s %9.2f %9.1f %8d %13d/%zu\n", "photorec", photorec, mib / photorec, peerFiles, peerSame,
                    hashes.size());
        std::printf("photorec / ours: %.2fx; byte-identical files ours - photorec: %+d\n", photorec / ours,
                    oursSame - peerSame);
    } else {
        std::printf("%-10s %9s\n", "photorec", "not run");
    }
    return 0;
}
