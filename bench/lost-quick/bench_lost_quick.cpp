// Times the lost-volume quick search (8 MiB reads, every sector that ends in
// 55 AA tried, found volumes skipped) over the 2 GiB disk image of the
// search's tests (FAT32, NTFS, ext4 and exFAT volumes, MBR zeroed) and over
// an 8 GiB sparse image holding the same volumes, against dd reading each
// image whole with 8 MiB blocks (reading alone, the upper bound). Prints the
// times (best of three, warm cache), the volumes found, the rates over the
// source's size and the ratio of the rates; then TestDisk's quick search
// (Analyse) over the same image: its time, the volumes it lists and the
// ratio of the times.
//
// Usage: bench_lost_quick WORKDIR
//   WORKDIR receives lost.img (made by lostpartition/tests/fixtures/
//   make_lost_images.sh) and lost-8g.img.
#include "lostpartition/search_thread.h"

#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <cstdio>

namespace {

int benchImage(const QString& image)
{
    const double mib = static_cast<double>(QFileInfo(image).size()) / (1024.0 * 1024.0);
    lostpartition::SearchTarget target;
    target.imageSource = true;
    target.imagePath = image;
    std::size_t found = 0;
    const qint64 ours = bench::bestOfThreeMs([&] {
        ThreadForSearchVolume search;
        if (!search.SearchHere(0, target, nullptr))
            return false;
        found = search.foundNodes().size();
        return true;
    });
    const qint64 dd = bench::bestOfThreeMs([&] {
        return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                          QStringLiteral("bs=8M"), QStringLiteral("status=none")});
    });
    if (ours < 0 || dd < 0) {
        std::fprintf(stderr, "a run failed on %s\n", qPrintable(image));
        return 1;
    }
    const auto rate = [&](qint64 ms) { return ms > 0 ? mib * 1000.0 / static_cast<double>(ms) : 0.0; };
    std::printf("%s (%.0f MiB): %zu volumes found\n", qPrintable(QFileInfo(image).fileName()), mib, found);
    std::printf("  quick search: %lld ms (%.0f MiB/s over the source)\n", static_cast<long long>(ours), rate(ours));
    std::printf("  dd bs=8M:     %lld ms (%.0f MiB/s)\n", static_cast<long long>(dd), rate(dd));
    std::printf("  ratio search rate / dd rate: %.2f\n", ours > 0 ? static_cast<double>(dd) / ours : 0.0);

    int peerVolumes = 0;
    double peerSeconds = -1;
    const QString peerDir = QFileInfo(image).absolutePath() + QStringLiteral("/testdisk-") + QFileInfo(image).baseName();
    for (int i = 0; i < 3; ++i) {
        const double s = bench::timeTestdiskQuickSearch(image, peerDir, &peerVolumes);
        if (s > 0 && (peerSeconds < 0 || s < peerSeconds))
            peerSeconds = s;
    }
    if (peerSeconds < 0) {
        std::printf("  testdisk quick search: not run (testdisk missing or failed)\n");
        return 0;
    }
    const double oursSeconds = static_cast<double>(ours) / 1000.0;
    std::printf("  testdisk quick search: %.3f s, %d volumes listed; our time / testdisk's %.2f "
                "(aim: every volume it lists, in at most 2x its time: %s)\n",
                peerSeconds, peerVolumes, oursSeconds / peerSeconds,
                found >= static_cast<std::size_t>(peerVolumes) && oursSeconds <= 2 * peerSeconds ? "met" : "NOT met");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fputs("usage: bench_lost_quick WORKDIR\n", stderr);
        return 2;
    }
    const QDir work(args[1]);
    QDir().mkpath(work.path());
    const QString script = QStringLiteral(QDR_LOST_FIXTURES "/make_lost_images.sh");
    if (!bench::runTool(QStringLiteral("bash"), {script, work.path()})) {
        std::fputs("the fixture script failed\n", stderr);
        return 1;
    }
    const QString small = work.filePath(QStringLiteral("lost.img"));
    const QString large = work.filePath(QStringLiteral("lost-8g.img"));
    QFile::remove(large);
    if (!bench::runTool(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), small, large}) ||
        !QFile::resize(large, 8ll << 30)) {
        std::fputs("cannot make the 8 GiB image\n", stderr);
        return 1;
    }
    platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
    return benchImage(small) | benchImage(large);
}
