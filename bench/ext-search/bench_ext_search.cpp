// Times the ext superblock search (8 MiB reads, every sector tested) on an
// image whose first usable superblock lies deep in the volume, against dd
// reading the same bytes with 8 MiB blocks (the upper bound: reading alone);
// prints both times (best of three, warm cache) and the ratio.
//
// Usage: bench_ext_search IMAGE   (make it with bench/ext-search/make_image.sh)
#include "engines/ext/ext_volume.h"

#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: bench_ext_search IMAGE\n", stderr);
        return 2;
    }
    const QString image = QFileInfo(args[1]).absoluteFilePath();
    platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());

    ExtSource source;
    source.imageSource = true;
    source.sourceName = image;
    source.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;

    qint64 ours = -1;
    std::uint64_t found = 0;
    for (int round = 0; round < 3; ++round) {
        ExtVolume volume;
        volume.AttachSource(source);
        QElapsedTimer t;
        t.start();
        found = volume.SearchSuperblock();
        const qint64 ms = t.elapsed();
        ours = ours < 0 ? ms : std::min(ours, ms);
    }
    if (found == 0) {
        std::fputs("the search found no superblock\n", stderr);
        return 1;
    }
    // The search reads whole 8 MiB steps up to the one that holds the find.
    const std::uint64_t steps = found / ExtVolume::kSearchStepSectors + 1;
    qint64 theirs = -1;
    for (int round = 0; round < 3; ++round) {
        QProcess dd;
        dd.setStandardOutputFile(QStringLiteral("/dev/null"));
        QElapsedTimer t;
        t.start();
        dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M"),
                                        QStringLiteral("count=%1").arg(steps), QStringLiteral("status=none")});
        dd.waitForFinished(-1);
        const qint64 ms = t.elapsed();
        if (dd.exitCode() != 0) {
            std::fputs("dd failed\n", stderr);
            return 1;
        }
        theirs = theirs < 0 ? ms : std::min(theirs, ms);
    }
    std::printf("superblock found at sector %llu after %llu MiB\n", static_cast<unsigned long long>(found),
                static_cast<unsigned long long>(steps * 8));
    std::printf("search: %lld ms\n", static_cast<long long>(ours));
    std::printf("dd:     %lld ms\n", static_cast<long long>(theirs));
    std::printf("ratio dd / search: %.2f\n", ours > 0 ? static_cast<double>(theirs) / ours : 0.0);
    return 0;
}
