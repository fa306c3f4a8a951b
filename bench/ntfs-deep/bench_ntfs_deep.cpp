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
// recovered byte-identical, the scan's rate (without the writing) as a share
// of dd's and the bytes it read (/proc/self/io rchar) over the image's size.
// The page cache holds the image for both alike
// (one warm-up read); each side runs twice and its best time counts.
#include "bench/common/bench_tools.h"
#include "bench/common/ntfs_deep_scan.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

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
    double oursScan = -1;
    std::uint64_t scanBytes = 0;
    double dd = -1;
    for (int round = 0; round < 2; ++round) {
        QDir(oursDir).removeRecursively();
        QDir().mkpath(oursDir);
        const bench::NtfsDeepRun run =
            bench::ntfsDeepScan(static_cast<std::uint64_t>(QFileInfo(image).size()) / 512, oursDir);
        if (ours < 0 || run.totalSeconds < ours)
            ours = run.totalSeconds;
        if (oursScan < 0 || run.scanSeconds < oursScan)
            oursScan = run.scanSeconds;
        scanBytes = run.bytesRead;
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
        std::printf("\ndd / ours: %.2fx (the deep scan with the carved files written runs at %.0f%% of the raw read "
                    "rate)\n",
                    dd / ours, 100.0 * dd / ours);
        bench::printShareOfDd(oursScan, dd,
                              static_cast<double>(scanBytes) / static_cast<double>(QFileInfo(image).size()));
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
