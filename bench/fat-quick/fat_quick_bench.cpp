// fat-quick: times the FAT engine against sleuthkit on two FAT32 images and
// prints the times and the ratios (peer time / our time; above 1 is faster).
//
//   fat_quick_bench [WORKDIR]
//
//  1. Quick scans into the program's found-entry store of volumes with
//     10,000 and 100,000 files in 100 folders against `fls -r -p` (which
//     writes its listing to /dev/null), and how each side's time grows with
//     ten times the files.
//  2. Reading one 3.9 GiB file back through the engine against `icat`,
//     both writing to /dev/null.
//
// The images are made in WORKDIR (default: /work/benchwork/fat-quick) with mkfs.fat and
// mcopy on the first run and kept for later runs. Each measurement is the
// best of three runs, so both sides read from a warm page cache.
#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "platform/block_device.h"
#include "bench/common/stored_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <functional>

namespace {

// File counts should be multiples of this, because the division into folders drops the remainder:
// 10,000 files make 100 per folder and 100,000 make 1,000.
constexpr int kFolders = 100;
// 4,089,446,400 bytes, which stays below the FAT32 file size limit of 4 GiB less one byte. The ll
// suffix makes the product 64-bit.
constexpr qint64 kBigFileBytes = 3900ll * 1024 * 1024;
constexpr int kRuns = 3;

// Runs a program to its end and succeeds only on a normal exit with code 0. The sbin folders are
// tried after PATH because mkfs.fat is often installed there, outside an ordinary user's PATH. If
// neither search finds it, the bare name is started and the failure is reported below.
bool run(const QString& program, const QStringList& args, const QString& stdoutFile = QStringLiteral("/dev/null"))
{
    QProcess p;
    p.setStandardOutputFile(stdoutFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps mtools from rejecting an image over its disk geometry checks.
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    p.start(path.isEmpty() ? program : path, args);
    // The -1 removes Qt's default limit of 30 seconds, which copying the large images could
    // exceed.
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        std::fprintf(stderr, "fat-quick: %s did not run\n", qPrintable(program));
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "fat-quick: %s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Collects the whole standard output in memory. Exit codes are not examined: a program that cannot
// start gives an empty string, which callers see as zero lines or no match.
QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the shortest run in seconds, or -1 as soon as one run fails, without trying the rest.
// Everything f does is timed, including its own setup.
double bestOf(const std::function<bool()>& f)
{
    double best = 1e99;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (!f())
            return -1;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// A FAT32 volume of `files` small files in kFolders folders.
bool makeManyFilesImage(const QString& dir, const QString& image, int files)
{
    const int perFolder = files / kFolders;
    if (QFileInfo::exists(image))
        return true;
    const QString tree = dir + QStringLiteral("/tree");
    QDir(tree).removeRecursively();
    for (int d = 0; d < kFolders; ++d) {
        // Numbers run on across folders. With 100 files per folder, d = 3 and f = 7 give "folder
        // 003" and "000307 document.txt".
        const QString folder = tree + QStringLiteral("/folder %1").arg(d, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int f = 0; f < perFolder; ++f) {
            // Distinct first six characters keep mtools' short-name choice fast.
            QFile file(folder + QStringLiteral("/%1 document.txt").arg(d * perFolder + f, 6, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write(QByteArray::number(d * perFolder + f) + '\n');
        }
    }
    const QString partial = image + QStringLiteral(".part");
    // mkfs.fat -C creates the image itself and refuses an existing file, so a remnant of an
    // interrupted run has to go first.
    QFile::remove(partial);
    // The size is in KiB, so this is a 128 MiB volume. One-sector clusters give nearly 262,144 of
    // them, enough for FAT32 and for 100,000 files that take one cluster each, plus their folders.
    const bool ok = run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                                    QStringLiteral("1"), QStringLiteral("-C"), partial,
                                                    QStringLiteral("131072")}) &&
                    run(QStringLiteral("mcopy"), {QStringLiteral("-s"), QStringLiteral("-i"), partial, tree,
                                                  QStringLiteral("::/")});
    QDir(tree).removeRecursively();
    // The final name appears only after both tools succeed. The existence check at the top relies
    // on this to take an image as finished.
    return ok && QFile::rename(partial, image);
}

// Builds a volume whose only file is big.bin in the root. The read test in main depends on that
// when it expects exactly one entry.
bool makeBigFileImage(const QString& dir, const QString& image)
{
    if (QFileInfo::exists(image))
        return true;
    const QString source = dir + QStringLiteral("/big-source.bin");
    {
        // The enclosing block closes the file, which writes out its buffer before mcopy reads it.
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same contents on every build. The top byte of the state is used
        // because the low bits of such a generator repeat after short periods.
        std::uint32_t x = 12345;
        for (qint64 written = 0; written < kBigFileBytes; written += block.size()) {
            for (char& c : block) {
                x = x * 1103515245u + 12345u;
                c = static_cast<char>(x >> 24);
            }
            // 3900 MiB is 487 full blocks of 8 MiB and a rest of 4 MiB, so the last write is cut
            // to 4 MiB.
            const qint64 n = std::min<qint64>(block.size(), kBigFileBytes - written);
            if (f.write(block.constData(), n) != n)
                return false;
        }
    }
    const QString partial = image + QStringLiteral(".part");
    QFile::remove(partial);
    // 4,300,000 KiB is about 4.4 billion bytes, which leaves roughly 300 MB beyond the file for
    // the FATs and other structures.
    const bool ok = run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-C"), partial,
                                                    QStringLiteral("4300000")}) &&
                    run(QStringLiteral("mcopy"), {QStringLiteral("-i"), partial, source, QStringLiteral("::/big.bin")});
    QFile::remove(source);
    return ok && QFile::rename(partial, image);
}

// Selects the whole image as the volume, in 512-byte sectors. The quick scans call it before
// timing, while the large-file read calls it in each timed run.
void selectImage(const QString& image)
{
    platform::blockDevices().invalidate();
    SelectImageFileVolume(image, static_cast<std::uint64_t>(QFileInfo(image).size()) / 512);
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    app.scan.StopRequested = 0;
}

// Keeps the entries (the large file's record is read back).
class CollectingSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString&, int) override { entries.push_back(r); }
};

// The peer's time is on top, so higher is better for us: 2 s against 5 s prints 2.50x.
void report(const char* what, double ours, double peer, const char* peerName)
{
    std::printf("%-34s ours %8.3f s   %-12s %8.3f s   ratio %.2fx\n", what, ours, peerName, peer, peer / ours);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir(app.arguments().value(1, QStringLiteral("/work/benchwork/fat-quick"))).absolutePath();
    QDir().mkpath(dir);
    const QString big = dir + QStringLiteral("/big-file-fat32.img");
    if (!makeBigFileImage(dir, big))
        return 1;

    // 1. Quick scans into the store.
    std::vector<bench::QuickScanSize> sizes;
    for (const int files : {10000, 100000}) {
        const QString many = dir + QStringLiteral("/files-%1-fat32.img").arg(files);
        if (!makeManyFilesImage(dir, many, files))
            return 1;
        bench::QuickScanSize size;
        size.files = files;
        selectImage(many);
        // A new engine is built for each run, so attaching to the volume is part of the work
        // handed to the timer.
        size.ours = bench::timeStoredScan(kRuns, [](FoundEntryStore& store) {
            CDosPartition engine;
            engine.setSink(&store);
            engine.setSwitchNoticeDelay(0);
            engine.AttachSource(true);
            engine.QuickScan();
            return true;
        });
        size.peer = bestOf([&] { return run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), many}); });
        // This also catches the -1 that bestOf returns for a failed run.
        if (size.ours.seconds <= 0 || size.peer <= 0)
            return 1;
        // The timed runs discard their listing, so fls runs once more, untimed, to count its
        // lines. Folders have lines too, so the count is higher than the number of files.
        const int flsLines = output(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), many}).count(u'\n');
        std::printf("%d files: %d lines listed by fls\n", files, flsLines);
        sizes.push_back(size);
    }

    // 2. One 3.9 GiB file.
    const QString flsBig = output(QStringLiteral("fls"), {big});
    // For a line "r/r 4:", tab, "big.bin" the capture is "4", the address passed to icat below.
    // The r/r prefix limits the match to regular files.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("r/r ([0-9]+):\\tbig.bin")).match(flsBig);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "fat-quick: big.bin not found by fls\n");
        return 1;
    }
    std::uint64_t readBytes = 0;
    const double readOurs = bestOf([&] {
        selectImage(big);
        CDosPartition engine;
        CollectingSink sink;
        engine.setSink(&sink);
        engine.AttachSource(true);
        engine.QuickScan();
        if (sink.entries.size() != 1)
            return false;
        std::FILE* devnull = std::fopen("/dev/null", "w");
        // Reset in each run, so the printed total is the bytes of one run and not the sum of
        // three.
        readBytes = 0;
        const FileDataStatus st = engine.StreamFoundFile(sink.entries[0], [&](const std::uint8_t* p, std::size_t n) {
            readBytes += n;
            return std::fwrite(p, 1, n, devnull) == n;
        });
        std::fclose(devnull);
        // An incomplete read fails the run, so bestOf gives -1 and the program ends with exit code
        // 1.
        return st.complete();
    });
    const double readPeer = bestOf([&] { return run(QStringLiteral("icat"), {big, m.captured(1)}); });

    std::printf("fat-quick (best of %d runs, warm cache)\n", kRuns);
    bench::printQuickScanSizes("fls -r -p", sizes);
    std::printf("file read: %llu bytes\n", static_cast<unsigned long long>(readBytes));
    report("read one 3.9 GiB file (incl. scan)", readOurs, readPeer, "icat");
    return readOurs > 0 ? 0 : 1;
}
