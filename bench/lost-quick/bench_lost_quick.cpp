// Times the lost-volume quick search (the whole source read in one pass of
// 8 MiB reads, every sector that ends with 55 AA tried as a boot sector,
// found volumes passed over) against dd reading the image whole (8 MiB
// blocks) and TestDisk's quick search (Analyse), in the same run, on:
// a 2 GiB disk written whole (no holes; random data between its volumes)
// holding FAT32, FAT16, exFAT and NTFS volumes made by their tools at odd
// sectors (lostpartition/tests/fixtures/make_odd_start_images.sh); the 2 GiB
// disk image of the search's tests (FAT32, NTFS, ext4 and exFAT volumes, MBR
// zeroed), an 8 GiB sparse image holding the same volumes, and the 512 MiB
// disk of three ext4 volumes alone. For each it prints the three times (best
// of three; for the disk written whole also with the image's pages dropped
// from the cache before every run, as read from the disk), the bytes our
// search read, its rate over the image as a share of dd's (aim: at least
// 85 %) and over the bytes it read, and the volumes each side found side by
// side by start sector and size.
//
// Usage: bench_lost_quick WORKDIR
//   WORKDIR receives lost.img and lost-ext.img (made by lostpartition/tests/
//   fixtures/make_lost_images.sh), lost-8g.img and odd.img.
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
#include <functional>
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

// The best of three runs of `once`; with `cold` the image's cached pages are
// dropped before each run.
double bestOfThree(const QString& image, bool cold, const std::function<bool()>& once)
{
    return bench::bestOfThreeSeconds([&] {
        if (cold)
            bench::dropCache(image);
        return once();
    });
}

// Prints the figures of one image, warm or cold; true when the aim is met
// (every volume TestDisk lists found at its start, and the image searched at
// least at 85 % of dd's rate).
bool benchImage(const QString& image, bool cold)
{
    const double bytes = static_cast<double>(QFileInfo(image).size());
    const double mib = bytes / (1024.0 * 1024.0);
    lostpartition::SearchTarget target;
    target.imageSource = true;
    target.imagePath = image;
    std::map<std::uint64_t, Volume> ours;
    std::uint64_t bytesRead = 0;
    const double oursSeconds = bestOfThree(image, cold, [&] {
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
    std::printf("%s (%.0f MiB), %s cache\n", qPrintable(QFileInfo(image).fileName()), mib,
                cold ? "cold (pages dropped before each run)" : "warm");
    const double readMib = static_cast<double>(bytesRead) / (1024.0 * 1024.0);
    std::printf("  quick search:          %8.4f s, %zu volumes, %.2f MiB read (%.1f %% of the image), %.0f MiB/s read\n",
                oursSeconds, ours.size(), readMib, 100.0 * readMib / mib, readMib / oursSeconds);

    const double dd = bestOfThree(image, cold, [&] {
        return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                                     QStringLiteral("bs=8M"), QStringLiteral("status=none")});
    });
    double share = -1;
    if (dd > 0) {
        share = dd / oursSeconds;
        std::printf("  dd bs=8M of the image: %8.4f s, %.0f MiB/s\n", dd, mib / dd);
        std::printf("  our time / dd's: %.3f, our rate over the image / dd's: %.1f %% (aim: at least 85 %%); "
                    "over the bytes it read: %.1f %%\n",
                    oursSeconds / dd, 100.0 * share, 100.0 * (readMib / oursSeconds) / (mib / dd));
    }

    int listedCount = 0;
    const QString peerDir = QFileInfo(image).absolutePath() + QStringLiteral("/testdisk-") + QFileInfo(image).baseName();
    const double peerSeconds = bestOfThree(image, cold, [&] {
        return bench::timeTestdiskQuickSearch(image, peerDir, &listedCount) > 0;
    });
    bool everyOne = true;
    if (peerSeconds < 0) {
        std::printf("  testdisk quick search: not run (testdisk missing or failed)\n");
    } else {
        const std::map<std::uint64_t, Volume> theirs = testdiskVolumes(QDir(peerDir).filePath(QStringLiteral("testdisk.log")));
        std::printf("  testdisk quick search: %8.4f s, %zu volumes; our time / testdisk's: %.2f\n", peerSeconds,
                    theirs.size(), oursSeconds / peerSeconds);
        std::printf("  %12s  %-22s %12s  %-8s %12s\n", "start", "testdisk", "sectors", "ours", "sectors");
        std::map<std::uint64_t, bool> starts;
        for (const auto& [start, v] : theirs)
            starts[start] = true;
        for (const auto& [start, v] : ours)
            starts[start] = true;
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
    }
    const bool met = everyOne && share >= 0.85;
    std::printf("  aim (every volume testdisk lists, at its start; the image searched at 85 %% of dd's rate or more): %s\n",
                met ? "met" : "NOT met");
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
    const QString odd = work.filePath(QStringLiteral("odd.img"));
    const QString oddScript = QStringLiteral(QDR_LOST_FIXTURES "/make_odd_start_images.sh");
    if (!bench::runTool(QStringLiteral("bash"), {oddScript, work.path(), QStringLiteral("2048"), QStringLiteral("filled")})) {
        std::fputs("cannot make the odd-start disk\n", stderr);
        return 1;
    }
    platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
    bool met = benchImage(odd, true);
    met = benchImage(odd, false) && met;
    for (const QString& image : {small, large, work.filePath(QStringLiteral("lost-ext.img"))})
        met = benchImage(image, false) && met;
    std::printf("every image: %s\n", met ? "met" : "NOT met");
    return 0;
}
