// exfat-quick: the exFAT quick scan into the found-entry store against
// sleuthkit's `fls -r -p` on volumes with 10,000 and 100,000 files; prints
// the times (best of three,
// warm cache), the ratios (fls time / our time; above 1 is faster) and how
// each grows from the small volume to the large one.
//
//   bench_exfat_quick [WORKDIR]
//
// The images are made in WORKDIR (default: /work/benchwork/exfat-quick) on
// the first run with bench/exfat-quick/make_image.sh (root, exfat-fuse) and
// kept. The scan fills the program's found-entry store; fls writes its
// listing to /dev/null.
#include "bench/bench_process.h"
#include "bench/common/selected_volume.h"
#include "bench/common/stored_scan.h"
#include "engines/exfat/exfat_engine.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

constexpr int kRuns = 3;

// Presents the image as the current volume of a quick scan of all types;
// gives back the provider it replaced.
std::unique_ptr<platform::BlockDeviceProvider> selectImage(const QString& image)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, image);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    bench::selectVolume(static_cast<std::uint64_t>(QFileInfo(image).size()) / 512, kFsExFat);
    GlobalAppInstance().scan.RecoverAllTypes = 1;
    return previous;
}

bench::StoredScan quickScan(const QString& image)
{
    auto previous = selectImage(image);
    const bench::StoredScan result = bench::timeStoredScan(kRuns, bench::quickScanInto<CexFAT>);
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    platform::installBlockDeviceProvider(std::move(previous));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir(app.arguments().value(1, QStringLiteral("/work/benchwork/exfat-quick"))).absolutePath();
    QDir().mkpath(dir);
    std::vector<bench::QuickScanSize> sizes;
    for (const int files : {10000, 100000}) {
        const QString image = dir + QStringLiteral("/exfat-%1.img").arg(files);
        if (!QFileInfo::exists(image) &&
            !bench::runQuiet(QStringLiteral(QDR_BENCH_SOURCE_DIR "/make_image.sh"), {image, QString::number(files)}))
            return 1;
        bench::QuickScanSize size;
        size.files = files;
        size.ours = quickScan(image);
        size.peer = bench::bestOf(kRuns, [&] {
            return bench::runQuiet(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
        });
        if (size.ours.seconds <= 0 || size.peer <= 0)
            return 1;
        sizes.push_back(size);
    }
    bench::printQuickScanSizes("fls -r -p", sizes);
    return 0;
}
