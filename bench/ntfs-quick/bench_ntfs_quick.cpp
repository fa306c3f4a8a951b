// The NTFS quick scan ("All Data": directory-index walk and deleted-entry
// search) into the real found-entry store, against sleuthkit's `fls -r -p`
// listing the same image, at 10,000 and 100,000 files. Prints both wall
// times and their ratio at each size, and how each side's time grows from
// the small image to the large one (aim: at least 5 times fls's speed, at
// most 11 times the time for ten times the files).
//
// Each time is the best of kRuns runs after one untimed run that fills the
// page cache, the same count for both sizes and both tools. The small scan
// takes a few milliseconds, so one late wake-up or a neighbour's burst on a
// shared machine moves a single run by a tenth; the best of many is what
// the scan itself costs.
//
// Before the untimed runs each image's cached pages are dropped, so that the
// timed runs read from a cache filled by reading the image, as a scan of a
// disk or an image finds it, and not from whatever pages were left there
// (those of the image's making, through the ntfs-3g mount): such leftover
// pages made the copy of $MFT out of the cache, most of the large scan, take
// more than twice as long as pages read in.
//
// The images hold folders of 100 files each, written through the ntfs-3g
// driver (a FUSE mount: needs root and /dev/fuse); they are made once in the
// work folder and kept for later runs. The driver writes POSIX names, which
// the index walk passes over (the record pass lists those files); with
// --win32-names every folder and file is given a DOS name, which makes its
// long name a Win32 one, so that the walk lists them and holds every file
// until the record pass has read its record.
//
// Before the timed runs one scan into a store that is kept, as the results
// window keeps it, measures the peak resident memory of the process (aim:
// 10^6 files under 300 MB).
//
//   bench_ntfs_quick [work-folder] [--sizes N,M,...] [--win32-names]
#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"
#include "bench/common/bench_tools.h"
#include "bench/common/selected_volume.h"
#include "bench/common/stored_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <malloc.h>
#include <sys/xattr.h>

namespace {

constexpr int kRuns = 10;

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Gives `path` the DOS name `name`: its long name becomes a Win32 name.
bool dosName(const QString& path, const QByteArray& name)
{
    return ::setxattr(QFile::encodeName(path).constData(), "system.ntfs_dos_name", name.constData(),
                      static_cast<std::size_t>(name.size()), 0) == 0;
}

// An NTFS image with `files` files in folders of 100, made through a mount;
// with `win32`, every folder and file carries a DOS name.
bool makeImage(const QString& image, int files, bool win32)
{
    if (QFileInfo::exists(image))
        return true;
    const QString partial = image + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QFile f(partial);
        // About 4 KiB of record and index per file, and room to spare.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(64ll * 1024 * 1024 + static_cast<qint64>(files) * 8192))
            return false;
    }
    if (!run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), partial}))
        return false;
    const QString mount = image + QStringLiteral(".mnt");
    QDir().mkpath(mount);
    if (!run(QStringLiteral("ntfs-3g"), {partial, mount}))
        return false;
    bool ok = true;
    const QByteArray body(200, 'x');
    for (int i = 0; i < files && ok; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(mount).arg(i / 100);
        if (i % 100 == 0)
            ok = QDir().mkpath(folder) && (!win32 || dosName(folder, QByteArray("D") + QByteArray::number(i / 100)));
        const QString path = QStringLiteral("%1/file%2.txt").arg(folder).arg(i);
        QFile f(path);
        ok = ok && f.open(QIODevice::WriteOnly) && f.write(body) == body.size();
        f.close();
        ok = ok && (!win32 || dosName(path, QByteArray("F") + QByteArray::number(i) + ".TXT"));
    }
    ok = run(QStringLiteral("umount"), {mount}) && ok;
    QDir().rmdir(mount);
    return ok && QFile::rename(partial, image);
}

// The image as the current volume (slot 0) of a quick scan of all types.
void selectImage(const QString& image)
{
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, QFileInfo(image).absoluteFilePath());
    platform::installBlockDeviceProvider(std::move(provider));
    bench::selectVolume(sectors, kFsNtfs);
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
}

// The best of kRuns quick scans into the store, after one untimed pass
// that fills the page cache.
bench::StoredScan quickScan(const QString& image)
{
    selectImage(image);
    bench::timeStoredScan(1, bench::quickScanInto<NTFileSys>);
    return bench::timeStoredScan(kRuns, bench::quickScanInto<NTFileSys>);
}

// The peak resident memory of the process over one more scan of the
// current volume into a store that is kept to the end, in KiB, and the
// resident memory before it.
std::pair<long, long> scanPeakKiB()
{
    FoundEntryStore store(GlobalAppInstance());
    QObject::connect(&store, &FoundEntryStore::treeBatchesReady, &store, [&store] { store.takeTreeBatches(); },
                     Qt::DirectConnection);
    GlobalAppInstance().scan.StopRequested = 0;
    // What earlier scans freed goes back first, so that the peak is this scan's.
    ::malloc_trim(0);
    bench::resetPeakResident();
    const long before = bench::peakResidentKiB();
    bench::quickScanInto<NTFileSys>(store);
    store.flushPending();
    return {bench::peakResidentKiB(), before};
}

double flsSeconds(const QString& image)
{
    QElapsedTimer t;
    t.start();
    if (!run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}))
        return -1;
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    QStringList args = qapp.arguments().mid(1);
    QList<int> sizes{10000, 100000};
    QString work = QStringLiteral("/work/benchwork/ntfs-quick");
    bool win32 = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--win32-names")) {
            win32 = true;
        } else if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& s : args[++i].split(QLatin1Char(',')))
                sizes << s.toInt();
        } else {
            work = args[i];
        }
    }
    QDir().mkpath(work);
    std::vector<bench::QuickScanSize> results;
    std::vector<std::pair<long, long>> peaks;
    for (int n : sizes) {
        const QString image =
            QDir(work).filePath((win32 ? QStringLiteral("ntfs-win32-%1.img") : QStringLiteral("ntfs-%1.img")).arg(n));
        if (!makeImage(image, n, win32)) {
            std::fprintf(stderr, "bench_ntfs_quick: cannot make %s (needs root, /dev/fuse, ntfs-3g)\n",
                         qPrintable(image));
            return 1;
        }
        bench::dropCache(image);
        // The memory first, before the timed runs have grown the heap.
        selectImage(image);
        peaks.push_back(scanPeakKiB());
        bench::QuickScanSize size;
        size.files = n;
        size.ours = quickScan(image);
        flsSeconds(image);
        for (int r = 0; r < kRuns; ++r) {
            const double fls = flsSeconds(image);
            size.peer = size.peer < 0 ? fls : std::min(size.peer, fls);
        }
        if (size.ours.seconds <= 0 || size.peer <= 0) {
            std::fputs("bench_ntfs_quick: the scan or fls failed\n", stderr);
            return 1;
        }
        results.push_back(size);
    }
    bench::printQuickScanSizes("fls -r -p", results);
    for (std::size_t k = 0; k < results.size(); ++k)
        std::printf("%7d files%s: peak resident over a scan into a kept store %.1f MB (%.1f MB before it; aim for "
                    "10^6 files: under 300 MB)\n",
                    results[k].files, win32 ? " (Win32 names)" : "", peaks[k].first / 1024.0, peaks[k].second / 1024.0);
    return 0;
}
