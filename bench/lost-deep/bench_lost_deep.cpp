// Times the lost-volume deep search (every sector examined once; FAT
// directory clusters grouped and verified afterwards) over disk images whose
// boot sectors are gone: a FAT32 volume holding 2,000 folders and one holding
// 20,000 (made by mtools, bench/lost-deep/make_image.sh), and the 2 GiB disk
// image of the search's tests. Each against dd reading the image whole with
// 8 MiB blocks (reading alone, the upper bound). Prints the times (best of
// three, warm cache), the volumes found and the folders listed on the FAT
// volume, the rates, the ratio to dd, and how the time grows with ten times
// the folders (aim: at most 12 times).
//
// Usage: bench_lost_deep WORKDIR
#include "lostpartition/search_thread.h"

#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <functional>

namespace {

// The deep search's time over an image, or -1.
qint64 benchImage(const QString& image)
{
    const double mib = static_cast<double>(QFileInfo(image).size()) / (1024.0 * 1024.0);
    lostpartition::SearchTarget target;
    target.imageSource = true;
    target.imagePath = image;
    std::size_t found = 0;
    std::uint32_t folders = 0;
    const qint64 ours = bench::bestOfThreeMs([&] {
        ThreadForSearchVolume search;
        if (!search.SearchHere(1, target, nullptr))
            return false;
        const auto nodes = search.foundNodes();
        found = nodes.size();
        folders = 0;
        for (const DriveListNode* n : nodes)
            if (n->volume && n->volume->fsFamily == kFamilyFat)
                folders = std::max(folders, n->volume->extraCount);
        return true;
    });
    const qint64 dd = bench::bestOfThreeMs([&] {
        return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                          QStringLiteral("bs=8M"), QStringLiteral("status=none")});
    });
    if (ours < 0 || dd < 0) {
        std::fprintf(stderr, "a run failed on %s\n", qPrintable(image));
        return -1;
    }
    const auto rate = [&](qint64 ms) { return ms > 0 ? mib * 1000.0 / static_cast<double>(ms) : 0.0; };
    std::printf("%s (%.0f MiB): %zu volumes found, %u folders listed on the FAT volume\n",
                qPrintable(QFileInfo(image).fileName()), mib, found, folders);
    std::printf("  deep search: %lld ms (%.0f MiB/s over the source)\n", static_cast<long long>(ours), rate(ours));
    std::printf("  dd bs=8M:    %lld ms (%.0f MiB/s)\n", static_cast<long long>(dd), rate(dd));
    std::printf("  ratio search time / dd time: %.2f\n", dd > 0 ? static_cast<double>(ours) / dd : 0.0);
    return ours;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fputs("usage: bench_lost_deep WORKDIR\n", stderr);
        return 2;
    }
    const QDir work(args[1]);
    QDir().mkpath(work.path());
    const QString maker = QStringLiteral(QDR_LOST_DEEP_BENCH "/make_image.sh");
    const QString few = work.filePath(QStringLiteral("fat-2000.img"));
    const QString many = work.filePath(QStringLiteral("fat-20000.img"));
    if (!bench::runTool(QStringLiteral("bash"), {maker, QStringLiteral("2000"), few}) ||
        !bench::runTool(QStringLiteral("bash"), {maker, QStringLiteral("20000"), many}) ||
        !bench::runTool(QStringLiteral("bash"), {QStringLiteral(QDR_LOST_FIXTURES "/make_lost_images.sh"), work.path()})) {
        std::fputs("an image could not be made\n", stderr);
        return 1;
    }
    platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
    const qint64 a = benchImage(few);
    const qint64 b = benchImage(many);
    const qint64 c = benchImage(work.filePath(QStringLiteral("lost.img")));
    if (a < 0 || b < 0 || c < 0)
        return 1;
    std::printf("ten times the folders: %.2f times the time (aim: at most 12)\n",
                a > 0 ? static_cast<double>(b) / static_cast<double>(a) : 0.0);
    return 0;
}
