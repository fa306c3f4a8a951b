// Times the lost-volume quick search (boot sectors and ext superblocks at the
// places where volumes begin) against TestDisk's quick search (Analyse) on
// the same images: the 2 GiB disk image of the search's tests (FAT32, NTFS,
// ext4 and exFAT volumes, MBR zeroed), an 8 GiB sparse image holding the
// same volumes, and the 512 MiB disk of three ext4 volumes alone. For each
// it prints both times (best of three, warm cache) and their ratio, the
// bytes our search read, and the volumes each side found side by side by
// start sector and size; then dd reading the image whole (8 MiB blocks),
// what a search that read every sector would at best cost.
//
// Usage: bench_lost_quick WORKDIR
//   WORKDIR receives lost.img and lost-ext.img (made by lostpartition/tests/
//   fixtures/make_lost_images.sh) and lost-8g.img.
#include "lostpartition/search_thread.h"

#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <map>

namespace {

struct Volume {
    QString type;
    std::uint64_t sectors = 0;
};

// The volumes TestDisk's search lists in its log, by start sector (from
// their cylinder, head and sector in the disk's geometry).
std::map<std::uint64_t, Volume> testdiskVolumes(const QString& log)
{
    std::map<std::uint64_t, Volume> out;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression geometry(QStringLiteral("CHS \\d+ (\\d+) (\\d+)"));
    static const QRegularExpression listed(QStringLiteral(
        "^ {5}(\\S.*?)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+)(\\s|$)"));
    std::uint64_t heads = 255, perTrack = 63;
    bool searching = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (line.startsWith(QLatin1String("search_part()")))
            searching = true;
        else if (line.startsWith(QLatin1String("interface_write()")))
            searching = false;
        const auto g = geometry.match(line);
        if (g.hasMatch()) {
            heads = g.captured(1).toULongLong();
            perTrack = g.captured(2).toULongLong();
        }
        const auto m = listed.match(line);
        if (!searching || !m.hasMatch())
            continue;
        const std::uint64_t start = (m.captured(2).toULongLong() * heads + m.captured(3).toULongLong()) * perTrack +
                                    m.captured(4).toULongLong() - 1;
        out[start] = {m.captured(1).simplified(), m.captured(5).toULongLong()};
    }
    return out;
}

// Prints the figures of one image; true when the aim is met (every volume
// TestDisk lists found at its start, in at most twice its time).
bool benchImage(const QString& image)
{
    const double mib = static_cast<double>(QFileInfo(image).size()) / (1024.0 * 1024.0);
    lostpartition::SearchTarget target;
    target.imageSource = true;
    target.imagePath = image;
    std::map<std::uint64_t, Volume> ours;
    std::uint64_t bytesRead = 0;
    const double oursSeconds = bench::bestOfThreeSeconds([&] {
        ThreadForSearchVolume search;
        const std::uint64_t before = bench::processBytesRead();
        if (!search.SearchHere(0, target, nullptr))
            return false;
        bytesRead = bench::processBytesRead() - before;
        ours.clear();
        for (const DriveListNode* node : search.foundNodes())
            ours[node->volume->startSector] = {node->volume->fsName, node->volume->sectorCount};
        return true;
    });
    if (oursSeconds < 0) {
        std::fprintf(stderr, "the search failed on %s\n", qPrintable(image));
        return false;
    }
    std::printf("%s (%.0f MiB)\n", qPrintable(QFileInfo(image).fileName()), mib);
    std::printf("  quick search:          %8.4f s, %zu volumes, %.2f MiB read (%.3f %% of the image)\n", oursSeconds,
                ours.size(), static_cast<double>(bytesRead) / (1024.0 * 1024.0),
                100.0 * static_cast<double>(bytesRead) / (mib * 1024.0 * 1024.0));

    int listedCount = 0;
    double peerSeconds = -1;
    const QString peerDir = QFileInfo(image).absolutePath() + QStringLiteral("/testdisk-") + QFileInfo(image).baseName();
    for (int i = 0; i < 3; ++i) {
        const double s = bench::timeTestdiskQuickSearch(image, peerDir, &listedCount);
        if (s > 0 && (peerSeconds < 0 || s < peerSeconds))
            peerSeconds = s;
    }
    bool met = false;
    if (peerSeconds < 0) {
        std::printf("  testdisk quick search: not run (testdisk missing or failed)\n");
    } else {
        const std::map<std::uint64_t, Volume> theirs = testdiskVolumes(QDir(peerDir).filePath(QStringLiteral("testdisk.log")));
        std::printf("  testdisk quick search: %8.4f s, %zu volumes\n", peerSeconds, theirs.size());
        std::printf("  our time / testdisk's: %.2f\n", oursSeconds / peerSeconds);
        std::printf("  %12s  %-22s %12s  %-8s %12s\n", "start", "testdisk", "sectors", "ours", "sectors");
        std::map<std::uint64_t, bool> starts;
        for (const auto& [start, v] : theirs)
            starts[start] = true;
        for (const auto& [start, v] : ours)
            starts[start] = true;
        bool everyOne = true;
        for (const auto& [start, unused] : starts) {
            const auto t = theirs.find(start);
            const auto o = ours.find(start);
            if (t != theirs.end() && o == ours.end())
                everyOne = false;
            QString note;
            if (t != theirs.end() && o != ours.end())
                note = t->second.sectors == o->second.sectors
                           ? QStringLiteral("same size")
                           : QStringLiteral("sizes differ by %1").arg(static_cast<qint64>(o->second.sectors) -
                                                                     static_cast<qint64>(t->second.sectors));
            std::printf("  %12llu  %-22s %12s  %-8s %12s  %s\n", static_cast<unsigned long long>(start),
                        t != theirs.end() ? qPrintable(t->second.type) : "-",
                        t != theirs.end() ? qPrintable(QString::number(t->second.sectors)) : "-",
                        o != ours.end() ? qPrintable(o->second.type) : "-",
                        o != ours.end() ? qPrintable(QString::number(o->second.sectors)) : "-", qPrintable(note));
        }
        met = everyOne && oursSeconds <= 2 * peerSeconds;
        std::printf("  aim (every volume testdisk lists, at its start, in at most 2x its time): %s\n",
                    met ? "met" : "NOT met");
    }

    const double dd = bench::bestOfThreeSeconds([&] {
        return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                                     QStringLiteral("bs=8M"), QStringLiteral("status=none")});
    });
    if (dd > 0)
        std::printf("  dd bs=8M of the whole image: %.4f s (our time / dd's %.3f)\n", dd, oursSeconds / dd);
    return met;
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
    bool met = true;
    for (const QString& image : {small, large, work.filePath(QStringLiteral("lost-ext.img"))})
        met = benchImage(image) && met;
    std::printf("every image: %s\n", met ? "met" : "NOT met");
    return 0;
}
