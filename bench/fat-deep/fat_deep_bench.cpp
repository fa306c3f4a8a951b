// fat-deep: times the FAT deep scan against the raw read rate of dd on one
// quick-formatted FAT32 image and counts the original files it gives back
// byte-identical.
//
//   fat_deep_bench [WORKDIR]
//
// The image (2 GiB, 4 KiB clusters) holds 20 folders of JPEG and PNG
// pictures and random-data files, and a few pictures in the root; then
// mkfs.fat formats it again, which leaves a new boot sector, empty FATs and an
// empty root over the old data. It is made in WORKDIR (default:
// ./fat-deep-work) on the first run and kept, with the SHA-1 of every
// original file.
//
// Ours: the deep scan (folders from their directory clusters, lost folders,
// carving of free clusters), then every listed file read back through the
// engine to /dev/null (hashing them afterwards is not timed). Peer: `dd` reading
// the whole image (bs=8M), the ceiling of any scan. A file counts when one of
// the listed files has the original's SHA-1. Times are one run each after a
// warm-up read of the image.
//
// The second part times the cluster-size vote over the largest sample set the
// geometry search keeps (50 samples, every pair compared).
#include "bench/common/bench_tools.h"
#include "bench/common/fat_image_volume.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "platform/block_device.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr qint64 kImageKiB = 2 * 1024 * 1024;
constexpr int kFolders = 20;
constexpr int kPicturesPerFolder = 12;
constexpr int kBinsPerFolder = 3;
constexpr int kRootPictures = 10;

bool run(const QString& program, const QStringList& args, const QString& workDir = {})
{
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/null"));
    p.setStandardErrorFile(QStringLiteral("/dev/null"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    p.start(path.isEmpty() ? program : path, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        std::fprintf(stderr, "fat-deep: %s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

QByteArray pseudoRandom(int size, std::uint32_t seed)
{
    QByteArray b(size, Qt::Uninitialized);
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return b;
}

// Makes the tree, copies it into a fresh FAT32 image, records the hashes,
// then formats the image again.
bool makeImage(const QString& dir, const QString& image, const QString& manifest)
{
    if (QFileInfo::exists(image) && QFileInfo::exists(manifest))
        return true;
    const QString tree = dir + QStringLiteral("/tree");
    QDir(tree).removeRecursively();
    QDir().mkpath(tree);
    QStringList files;
    auto picture = [&](const QString& path, int n) {
        const bool jpeg = n % 3 != 0;
        const QString file = path + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
        const QString size = QStringLiteral("%1x%2").arg(320 + (n * 37) % 960).arg(240 + (n * 53) % 720);
        const QString kind = jpeg ? QStringLiteral("plasma:fractal") : QStringLiteral("gradient:blue-orange");
        if (!run(QStringLiteral("convert"), {QStringLiteral("-size"), size, QStringLiteral("-seed"), QString::number(n),
                                             kind, file}))
            return false;
        files << file;
        return true;
    };
    int n = 0;
    for (int d = 0; d < kFolders; ++d) {
        const QString folder = tree + QStringLiteral("/Album %1").arg(d, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int p = 0; p < kPicturesPerFolder; ++p) {
            ++n;
            if (!picture(folder + QStringLiteral("/picture %1").arg(n), n))
                return false;
        }
        for (int b = 0; b < kBinsPerFolder; ++b) {
            ++n;
            const QString file = folder + QStringLiteral("/data %1.bin").arg(n);
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(pseudoRandom(1024 * (64 + (n * 997) % 8192), n)) < 0)
                return false;
            files << file;
        }
    }
    for (int p = 0; p < kRootPictures; ++p) {
        ++n;
        if (!picture(tree + QStringLiteral("/root picture %1").arg(n), n))
            return false;
    }

    const QString partial = image + QStringLiteral(".part");
    QFile::remove(partial);
    QStringList copy = {QStringLiteral("-s"), QStringLiteral("-i"), partial};
    for (const QFileInfo& e : QDir(tree).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        copy << e.absoluteFilePath();
    copy << QStringLiteral("::/");
    const QStringList format = {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("8")};
    if (!run(QStringLiteral("mkfs.fat"), format + QStringList{QStringLiteral("-C"), partial, QString::number(kImageKiB)}) ||
        !run(QStringLiteral("mcopy"), copy) || !run(QStringLiteral("mkfs.fat"), format + QStringList{partial}))
        return false;
    QFile out(manifest);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream s(&out);
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        s << bench::sha1(f.readAll()).toHex() << ' ' << QDir(tree).relativeFilePath(file) << '\n';
    }
    QDir(tree).removeRecursively();
    return QFile::rename(partial, image);
}

struct Original {
    QByteArray hash;
    QString path;
};

std::vector<Original> readManifest(const QString& manifest)
{
    std::vector<Original> out;
    QFile f(manifest);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        const int space = line.indexOf(' ');
        if (space > 0)
            out.push_back({QByteArray::fromHex(line.left(space)), QString::fromUtf8(line.mid(space + 1))});
    }
    return out;
}

class CollectingSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> files;
    std::size_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString&, int) override
    {
        ++entries;
        if (!r.isFolder())
            files.push_back(r);
    }
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time (user and system) of the child processes waited for so far.
double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int countMatches(const std::vector<Original>& originals, const QSet<QByteArray>& hashes, int* pictures = nullptr)
{
    int n = 0;
    for (const Original& o : originals) {
        if (!hashes.contains(o.hash))
            continue;
        ++n;
        if (pictures && !o.path.endsWith(QStringLiteral(".bin")))
            ++*pictures;
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir(app.arguments().value(1, QStringLiteral("fat-deep-work"))).absolutePath();
    QDir().mkpath(dir);
    const QString image = dir + QStringLiteral("/formatted-fat32.img");
    const QString manifest = dir + QStringLiteral("/originals.sha1");
    if (!makeImage(dir, image, manifest))
        return 1;
    const std::vector<Original> originals = readManifest(manifest);
    int originalPictures = 0;
    for (const Original& o : originals)
        originalPictures += !o.path.endsWith(QStringLiteral(".bin"));
    bench::warmUp(image);

    // Ours.
    GlobalApp& g = GlobalAppInstance();
    // The image is disk 0 (drive 0x80) and the volume on it, so that the
    // carving routines read the same bytes as the engine.
    bench::selectFatImageVolume(image, QStringLiteral(QDR_SIGNATURE_FILE));
    CDosPartition engine;
    CollectingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    QElapsedTimer timer;
    const double cpuBefore = threadCpuSeconds();
    bench::bytesRead() = 0;
    timer.start();
    engine.Reset();
    engine.AttachSource(false);
    g.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    const double scanSeconds = timer.nsecsElapsed() / 1e9;
    const double scanCpuSeconds = threadCpuSeconds() - cpuBefore;
    const double scanReads = static_cast<double>(bench::bytesRead().load()) / static_cast<double>(QFileInfo(image).size());
    std::printf("ours  geometry: %u sectors per cluster, %u reserved, %u per FAT, %u clusters%s\n",
                engine.sectorsPerCluster(), engine.ReservedSectors, engine.SectorsPerFat, engine.ClusterCount,
                engine.DummyGeometry ? " (sector by sector)" : "");
    // Reading back, as saving does, to the null device.
    std::uint64_t readBytes = 0;
    std::FILE* devnull = std::fopen("/dev/null", "w");
    for (FoundEntryRecord& r : sink.files) {
        engine.StreamFoundFile(r, [&](const std::uint8_t* p, std::size_t n) {
            readBytes += n;
            return std::fwrite(p, 1, n, devnull) == n;
        });
    }
    std::fclose(devnull);
    const double oursSeconds = timer.nsecsElapsed() / 1e9;
    // The comparison with the originals is not timed.
    QSet<QByteArray> ours;
    for (FoundEntryRecord& r : sink.files) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        engine.StreamFoundFile(r, [&](const std::uint8_t* p, std::size_t n) {
            h.addData(QByteArrayView(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)));
            return true;
        });
        ours.insert(h.result());
    }

    // Peer.
    const double peerCpuBefore = childCpuSeconds();
    timer.restart();
    if (!run(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")},
             dir))
        return 1;
    const double peerSeconds = timer.nsecsElapsed() / 1e9;
    const double peerCpuSeconds = childCpuSeconds() - peerCpuBefore;

    int oursPictures = 0;
    const int oursMatched = countMatches(originals, ours, &oursPictures);
    std::printf("fat-deep: quick-formatted 2 GiB FAT32 image, %zu original files (%d pictures)\n", originals.size(),
                originalPictures);
    std::printf("ours  deep scan %8.2f s, + reading %zu listed files (%.1f MiB) %8.2f s; %zu entries listed\n",
                scanSeconds, sink.files.size(), readBytes / 1048576.0, oursSeconds, sink.entries);
    std::printf("ours  deep scan: %.2f s of processor time, read %.2f times the image\n", scanCpuSeconds, scanReads);
    std::printf("peer  dd (raw read) %8.2f s, %.2f s of processor time\n", peerSeconds, peerCpuSeconds);
    // Processor time is steadier than the clock on a loaded machine.
    std::printf("deep scan at %.0f%% of dd's rate by processor time\n",
                scanCpuSeconds > 0 ? 100.0 * peerCpuSeconds / scanCpuSeconds : 0.0);
    std::printf("ratio (dd / ours incl. reading) %.2fx\n", peerSeconds / oursSeconds);
    std::printf("deep scan at %.0f%% of dd's rate (aim >= 90%%: %s)\n", 100.0 * peerSeconds / scanSeconds,
                peerSeconds / scanSeconds >= 0.9 ? "met" : "NOT met");
    std::printf("byte-identical originals: ours %d (%d pictures)\n", oursMatched, oursPictures);
    // PhotoRec on the same image, against the same originals.
    std::vector<QByteArray> wanted;
    for (const Original& o : originals)
        wanted.push_back(o.hash);
    bench::printPhotorecBeside(image, dir, static_cast<double>(QFileInfo(image).size()) / 1048576.0, oursSeconds,
                               wanted, oursMatched);

    // The cluster-size vote over 50 samples (1,225 pairs).
    CDosPartition voter;
    voter.DirClusterSamples.clear();
    for (std::uint32_t i = 0; i < 50; ++i)
        voter.DirClusterSamples.push_back({16416u + 8u * (3u + 7u * i), 3u + 7u * i, 0});
    constexpr int kVoteRuns = 2000;
    std::uint32_t voted = 0;
    timer.restart();
    for (int i = 0; i < kVoteRuns; ++i)
        voted = voter.VoteClusterSize();
    std::printf("pair vote, 50 samples: %.2f us per vote (voted %u sectors per cluster)\n",
                timer.nsecsElapsed() / 1e3 / kVoteRuns, voted);
    return 0;
}
