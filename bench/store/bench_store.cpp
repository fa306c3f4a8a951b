// Adding found entries to the store: entries per second and resident bytes
// per entry (with the names and besides them), for 1,000,000 entries of which 10% are
// folders, filed through the real file-type catalogue. The peer is
// sleuthkit's `fls -r -p` listing an ext4 image with 200,000 entries (10%
// directories) made by `mke2fs -d`: the store should add at least ten times
// as fast as fls lists, so that it is never what holds a quick scan back.
//
//   bench_store [entries] [--no-peer]
#include "core/global_app.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// CPU time of this thread: on a busy machine the wall clock also counts
// the time other processes had the processor.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Field 1 of statm is the resident set in pages, so it is multiplied by the page size: 25,600
// pages of 4,096 bytes are 104,857,600 bytes. An unreadable file gives 0, which the caller cannot
// tell from a real reading.
long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

const char* const kExtensions[] = {
    "jpg", "png", "gif", "bmp", "tif", "doc", "docx", "xls", "xlsx", "ppt", "pdf", "txt", "csv", "xml",
    "html", "zip", "rar", "7z", "gz", "tar", "exe", "dll", "mp3", "wav", "ogg", "flac", "m4a", "mp4",
    "avi", "mov", "mkv", "wmv", "psd", "svg", "eps", "odt", "ods", "odp", "rtf", "ini", "log", "cfg",
    "dat", "bin", "iso", "sqlite", "db", "eml", "pst", "xyz",
};

// Names of 8 to 40 units.
QString nameFor(std::uint32_t i, bool folder)
{
    QString base = QStringLiteral("entry_%1_").arg(i);
    // The 32-bit product wraps on purpose, scattering consecutive numbers over 0 to 32. For i = 1
    // the remainder is 10 and the length 18: "entry_1_" is padded to 13 units as "entry_1_ijklm",
    // then ".png" is added.
    const int length = 8 + static_cast<int>((i * 2654435761u) % 33);
    while (base.size() < length - 5)
        base += QChar(u'a' + static_cast<char16_t>(base.size() % 26));
    if (folder)
        return base.left(length);
    // The base is cut to leave room for a dot and four letters; shorter or longer extensions shift
    // the total by their difference.
    return base.left(length - 5) + u'.' + QLatin1StringView(kExtensions[i % std::size(kExtensions)]);
}

struct PeerResult {
    // Stays false on every early return, which tells main to print no ratio and not to divide by
    // the zero seconds.
    bool ran = false;
    std::uint64_t entries = 0;
    double seconds = 0;
};

// Lists an ext4 image of `count` entries with fls; nothing when a tool is missing.
PeerResult runPeer(std::uint32_t count)
{
    PeerResult result;
    const QString mke2fs = QStandardPaths::findExecutable(QStringLiteral("mke2fs"), {"/sbin", "/usr/sbin", "/usr/bin"});
    const QString fls = QStandardPaths::findExecutable(QStringLiteral("fls"));
    if (mke2fs.isEmpty() || fls.isEmpty())
        return result;
    // Removes the tree and the image when the function returns, early returns included.
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree);
    QString folder = tree;
    for (std::uint32_t i = 1; i <= count; ++i) {
        // Each tenth entry is a folder directly under the tree and takes the nine files after it:
        // 1 to 9 lie in the tree itself, 11 to 19 in folder 10.
        if (i % 10 == 0) {
            folder = tree + u'/' + nameFor(i, true);
            QDir().mkpath(folder);
        } else {
            // The temporary QFile creates an empty file and closes it at the end of the statement,
            // so no descriptors pile up.
            QFile(folder + u'/' + nameFor(i, false)).open(QIODevice::WriteOnly);
        }
    }
    const QString image = work.filePath(QStringLiteral("peer.img"));
    QProcess make;
    // Every file and directory needs an inode, so the number is set explicitly: 201,000 for
    // 200,000 entries, the surplus covering the file system's own.
    make.start(mke2fs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                        QStringLiteral("-N"), QString::number(count + 1000), QStringLiteral("-d"), tree, image,
                        QStringLiteral("512M")});
    if (!make.waitForFinished(600000) || make.exitCode() != 0)
        return result;
    QProcess list;
    // Without this, QProcess would buffer the whole listing in this process while fls is being
    // timed.
    list.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the process is, so the peer's time includes launching fls.
    clock.start();
    list.start(fls, {QStringLiteral("-r"), QStringLiteral("-p"), image});
    if (!list.waitForFinished(600000) || list.exitCode() != 0)
        return result;
    result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    result.entries = count;
    result.ran = true;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    std::uint32_t count = 1'000'000;
    bool peer = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--no-peer")
            peer = false;
        else if (arg.toUInt() > 0)
            count = arg.toUInt();
    }

    // The names an engine hands over, made before the clock starts.
    std::vector<QString> names;
    names.reserve(count);
    std::uint64_t nameBytes = 0;
    for (std::uint32_t i = 1; i <= count; ++i) {
        names.push_back(nameFor(i, i % 10 == 0));
        nameBytes += static_cast<std::uint64_t>(names.back().size()) * sizeof(char16_t);
    }

    // Declared before the store that is built on it, so it is destroyed after it.
    GlobalApp app;
    app.scan.QuickScanFlag = 1;
    FoundEntryStore store(app);
    std::uint64_t ops = 0;
    // No event loop runs here, so a queued slot would not be called during the run. The direct
    // connection drains the batches inside the emit, and that cost falls within the timed span.
    QObject::connect(&store, &FoundEntryStore::treeBatchesReady, &store, [&] {
        for (const TreeBatchPtr& batch : store.takeTreeBatches())
            ops += batch->ops.size();
    }, Qt::DirectConnection);

    // The names are already in memory at this point, so the later difference covers only growth
    // from here on.
    const long before = residentBytes();
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuSeconds();
    store.CreateResultRoot(kScannerNtfs);
    // Record 5 is the root directory in NTFS. Entry ids start at 101, so none collides with it.
    std::uint32_t folder = 5;
    for (std::uint32_t i = 1; i <= count; ++i) {
        FoundEntryRecord r;
        r.id = 100 + i;
        r.fsCode = kEntryNtfs;
        r.startLocation = 4096ull * i;
        if (i % 10 == 0) {
            r.attributes = kAttrFolder;
            // Folders nest in chains that restart at the root every 1,000 entries: folder 10 (id
            // 110) lies under 5, folder 20 under 110, and so on to 990, then folder 1000 under 5
            // again. This gives deep parent paths as well as many children.
            r.parentId = (i % 1000 == 0) ? 5 : folder;
            folder = r.id;
        } else {
            r.attributes = kAttrFile;
            r.parentId = folder;
            r.size = 1000 + i;
        }
        store.AddFoundEntry(r, names[i - 1], kScannerNtfs);
    }
    // Must come before the clock is read, so that the flush counts towards the rate.
    store.FlushPending();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    // Read while the store is still alive, since its memory is what is measured.
    const long after = residentBytes();

    const double rate = count / seconds;
    // The cast keeps the subtraction signed; with the unsigned type a negative result would wrap
    // to a huge number. Growth of 140,000,000 bytes with 50,000,000 bytes of names over 1,000,000
    // entries gives 90 here and 140 with the names.
    const double bytesPerEntry = static_cast<double>(after - before - static_cast<long>(nameBytes)) / count;
    std::printf("store: %u entries (10%% folders) in %.3f s: %.0f entries/s (%.3f s CPU: %.0f entries per CPU second)\n",
                count, seconds, rate, cpuSeconds, count / cpuSeconds);
    const double withNames = static_cast<double>(after - before) / count;
    std::printf("store: resident %.1f bytes/entry with the names, %.1f besides the names as UTF-16 (%.1f bytes/entry), "
                "%llu tree operations\n",
                withNames, bytesPerEntry, static_cast<double>(nameBytes) / count, static_cast<unsigned long long>(ops));
    std::printf("aim: >= 1000000 entries/s: %s; < 150 bytes/entry with the names: %s\n", rate >= 1e6 ? "met" : "NOT met",
                withNames < 150 ? "met" : "NOT met");

    if (peer) {
        // The peer's size is fixed whatever count was asked for, so the two sides are compared by
        // entries per second, not by total time.
        const PeerResult p = runPeer(200'000);
        if (p.ran) {
            const double peerRate = p.entries / p.seconds;
            std::printf("peer: fls -r -p listed %llu entries of an ext4 image in %.3f s: %.0f entries/s\n",
                        static_cast<unsigned long long>(p.entries), p.seconds, peerRate);
            std::printf("ratio: store / fls = %.1fx (aim >= 10x)\n", rate / peerRate);
        } else {
            std::printf("peer: mke2fs or fls not available, no ratio\n");
        }
    }
    // A missed aim or an absent peer shows only in the printed text, not in the exit code.
    return 0;
}
