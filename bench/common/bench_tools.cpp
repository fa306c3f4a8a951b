/*
 * Builds the test data for file recovery benchmarks, times outside tools on it and reads the
 * process's own memory and I/O counters. SetUpPictureBench settles sizes and folders,
 * PicturesOfSetup makes or reuses the pictures, and makeNtfsPictureImage formats a volume whose
 * free clusters fillFreeClusters then fills with noise and pictures. The SHA-1 list that comes out
 * of this is what countIdentical later matches against a tool's output folder. Tool timings pass
 * through timeTool and runTool, and a time of -1 stands for a run that failed or could not be
 * made. State is kept on disk in the work folder, where finished pictures and ext4 or HFS+ images
 * are picked up again by a later run.
 */
#include "bench/common/bench_tools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <set>
#include <unistd.h>

namespace bench {

QByteArray sha1(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

// Feeds the file through the hash without loading it whole. A file that cannot be opened yields
// the hash of no data, the same as an empty file, so the result does not show the failure.
QByteArray fileSha1(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result();
}

// Searches PATH first, then the sbin folders, which an ordinary user's PATH often lacks. When
// nothing is found the bare name comes back, so callers that must know whether the tool exists
// test the result with isExecutable.
QString toolPath(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path.isEmpty() ? name : path;
}

// True only when the program started within ten seconds, ended without a crash and returned exit
// code 0. The run itself has no time limit.
bool runTool(const QString& program, const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // No input: a tool that looks for a key press while it runs would
    // otherwise wait forever on the open pipe.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    p.waitForFinished(-1);
    // The output is dropped; with merged channels one read takes both stdout and stderr.
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes the pictures, eight ImageMagick processes at a time.
QStringList makePictures(const QString& dir, int count)
{
    // The fixed seed gives the same sizes on each run. Two numbers are drawn per picture, in index
    // order, so a larger count leaves the sizes of the earlier pictures unchanged. Widths run from
    // 96 to 639, heights from 64 to 479.
    std::mt19937 rng(4242);
    QStringList files;
    std::vector<QStringList> jobs;
    for (int i = 0; i < count; ++i) {
        const int w = 96 + static_cast<int>(rng() % 544);
        const int h = 64 + static_cast<int>(rng() % 416);
        // A cycle of six in which indexes 0 and 5 are plain JPEG and 1 is interlaced JPEG, so half
        // of the pictures are JPEG files.
        static const char* kinds[] = {"jpg", "pjpg", "png", "gif", "bmp", "jpg"};
        const QString kind = QString::fromLatin1(kinds[i % 6]);
        const QString ext = kind == QLatin1String("pjpg") ? QStringLiteral("jpg") : kind;
        // The number is padded to four digits so that sorting by name gives the order of creation,
        // which PicturesOfSetup uses. Index 7 is "pjpg" (7 % 6 = 1) and becomes p0007.jpg.
        const QString out = QStringLiteral("%1/p%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0')).arg(ext);
        // Size and seed have to stand before plasma:fractal, as ImageMagick applies them when it
        // creates that image. A different seed per index keeps the pictures, and so their hashes,
        // apart.
        QStringList args{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-seed"),
                         QString::number(i + 1), QStringLiteral("plasma:fractal")};
        if (kind == QLatin1String("pjpg"))
            args << QStringLiteral("-interlace") << QStringLiteral("Plane");
        // Quality varies from 60 to 94 to spread the file sizes.
        if (kind == QLatin1String("jpg"))
            args << QStringLiteral("-quality") << QString::number(60 + i % 35);
        // The BMP3: prefix chooses the format for convert and is not part of the file name, so the
        // list of files gets the plain path.
        args << (kind == QLatin1String("bmp") ? QStringLiteral("BMP3:") + out : out);
        jobs.push_back(args);
        files << out;
    }
    std::vector<std::unique_ptr<QProcess>> running;
    std::size_t next = 0;
    // Tops the pool up to eight, then waits for the oldest process. A younger one that ends sooner
    // keeps its place until it reaches the front.
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < 8) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral("convert"), jobs[next++]);
            running.push_back(std::move(p));
        }
        running.front()->waitForFinished(-1);
        running.erase(running.begin());
    }
    // Exit codes are not looked at; a conversion that left no file or an empty one shows up here
    // as size 0 and is dropped. The result can therefore be shorter than count.
    QStringList made;
    for (const QString& f : files)
        if (QFileInfo(f).size() > 0)
            made << f;
    return made;
}

// How many of `wanted` (SHA-1 of each original) appear byte-identical among
// the files under dir (report.xml and logs left aside); filesOut counts the
// files looked at.
int countIdentical(const QString& dir, const std::vector<QByteArray>& wanted, int* filesOut)
{
    // A multiset, because equal files must be counted as often as they occur.
    std::multiset<QByteArray> hashes;
    int files = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String(".xml")) || f.endsWith(QLatin1String(".txt")))
            continue;
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) {
            hashes.insert(sha1(file.readAll()));
            ++files;
        }
    }
    int identical = 0;
    for (const QByteArray& w : wanted) {
        // Each match uses up one found file. With A, A, B wanted and one A and one B in the folder
        // the result is 2, not 3.
        const auto h = hashes.find(w);
        if (h != hashes.end()) {
            ++identical;
            hashes.erase(h);
        }
    }
    if (filesOut)
        *filesOut = files;
    return identical;
}

// Writes twenty text files of growing size, from 200 lines of 35 bytes (7000 bytes) to 1150 lines
// (40250 bytes). If one cannot be opened the list comes back empty, which makeNtfsPictureImage
// takes as failure.
QStringList writeDocuments(const QString& dir)
{
    QStringList files;
    for (int i = 0; i < 20; ++i) {
        const QString file = QStringLiteral("%1/doc%2.txt").arg(dir).arg(i);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QByteArray("a document of the benchmark volume\n").repeated(200 + i * 50));
        files << file;
    }
    return files;
}

// Works in two passes: noise over the free clusters first, then the pictures on top, since the
// other order would destroy them. Clusters taken by a picture are cleared in layout.free, and
// hashes gains one entry per picture placed.
bool fillFreeClusters(const QString& image, ClusterLayout& layout, const QStringList& pictures,
                      std::vector<QByteArray>& hashes)
{
    QFile f(image);
    if (layout.clusterBytes == 0 || !f.open(QIODevice::ReadWrite))
        return false;
    std::vector<bool>& free = layout.free;
    const std::uint64_t clusterBytes = layout.clusterBytes;
    const auto offsetOf = [&](std::uint64_t c) {
        return static_cast<qint64>(layout.firstClusterOffset + c * clusterBytes);
    };
    // Random data in every free run, written a run at a time.
    std::mt19937_64 rng(77);
    std::vector<std::uint64_t> noise;
    for (std::size_t c = 0; c < free.size();) {
        if (!free[c]) {
            ++c;
            continue;
        }
        std::size_t end = c;
        // The cap of 2048 clusters bounds the buffer: 8 MiB at 4096 bytes a cluster. A longer run
        // is continued by the next turn of the outer loop.
        while (end < free.size() && free[end] && end - c < 2048)
            ++end;
        // Counted in 64-bit words, which covers the run fully as long as the cluster size is a
        // multiple of 8.
        noise.resize(static_cast<std::size_t>((end - c) * clusterBytes / 8));
        for (auto& v : noise)
            v = rng();
        f.seek(offsetOf(c));
        if (f.write(reinterpret_cast<const char*>(noise.data()), static_cast<qint64>(noise.size() * 8)) !=
            static_cast<qint64>(noise.size() * 8))
            return false;
        c = end;
    }
    if (pictures.isEmpty())
        return f.flush() && ::fsync(f.handle()) == 0;
    // One picture per slot of the volume, at a free run that holds it.
    const std::uint64_t slot = free.size() / static_cast<std::uint64_t>(pictures.size());
    // Each picture has its own stretch of the volume, which spreads them from start to end. With
    // 262144 clusters and 100 pictures a slot is 2621 clusters, so picture 3 starts its search
    // between 7863 and 9172.
    for (int i = 0; i < pictures.size(); ++i) {
        QFile picture(pictures[i]);
        if (!picture.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = picture.readAll();
        // Rounded up to whole clusters: 10000 bytes at 4096 a cluster need 3.
        const std::uint64_t need = (static_cast<std::uint64_t>(bytes.size()) + clusterBytes - 1) / clusterBytes;
        const std::uint64_t from = i * slot + rng() % std::max<std::uint64_t>(1, slot / 2);
        // The search stays inside the slot, so pictures cannot overlap. One that finds no free run
        // long enough is left out.
        for (std::uint64_t c = from; c + need < std::min<std::uint64_t>((i + 1) * slot, free.size()); ++c) {
            bool fits = true;
            for (std::uint64_t k = 0; k < need && fits; ++k)
                fits = free[static_cast<std::size_t>(c + k)];
            if (!fits)
                continue;
            // Only the picture's own bytes are written, so the rest of its last cluster keeps the
            // noise of the first pass.
            f.seek(offsetOf(c));
            f.write(bytes);
            // Recorded only once a place was found, so a picture left out does not count later as
            // one that was not recovered.
            hashes.push_back(sha1(bytes));
            for (std::uint64_t k = 0; k < need; ++k)
                free[static_cast<std::size_t>(c + k)] = false;
            break;
        }
    }
    // On disk before it is timed: pages still being written back are read
    // slower, and cannot be dropped from the page cache.
    return f.flush() && ::fsync(f.handle()) == 0;
}

// The order matters: format, copy the documents in, and only then ask for the free clusters. A map
// taken before the copy would list the documents' clusters as free, and the fill would overwrite
// them.
bool makeNtfsPictureImage(const QString& image, std::uint64_t sizeMib, std::uint32_t clusterBytes,
                          const QStringList& pictures, const QString& work, std::vector<QByteArray>& hashes)
{
    QFile::remove(image);
    {
        // The inner scope closes the file before mkntfs opens it. Resizing sets the length without
        // writing data.
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>(sizeMib) << 20))
            return false;
    }
    QStringList mkntfs{QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q")};
    // Zero leaves the cluster size to mkntfs; the size really used is read back from the boot
    // sector below.
    if (clusterBytes != 0)
        mkntfs << QStringLiteral("-c") << QString::number(clusterBytes);
    if (!runTool(QStringLiteral("mkntfs"), mkntfs << image))
        return false;
    const QStringList docs = writeDocuments(work);
    if (docs.isEmpty())
        return false;
    for (const QString& doc : docs)
        if (!runTool(QStringLiteral("ntfscp"), {image, doc, QFileInfo(doc).fileName()}))
            return false;
    // Cluster size from the boot sector; free clusters from sleuthkit.
    QByteArray boot;
    {
        QFile f(image);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        boot = f.read(512);
    }
    if (boot.size() < 512)
        return false;
    ClusterLayout layout;
    // Bytes 11 and 12 hold the sector size, low byte first, and byte 13 the sectors per cluster:
    // 00 02 and 08 give 512 * 8 = 4096. The unsigned casts keep bytes above 127 from turning
    // negative.
    layout.clusterBytes =
        static_cast<std::uint64_t>(static_cast<std::uint8_t>(boot[11]) | (static_cast<std::uint8_t>(boot[12]) << 8)) *
        static_cast<std::uint8_t>(boot[13]);
    if (layout.clusterBytes == 0)
        return false;
    // Clusters start out as used, so one that blkls does not list as free is never written to.
    layout.free.assign(static_cast<std::size_t>((sizeMib << 20) / layout.clusterBytes), false);
    QProcess blkls;
    blkls.start(QStringLiteral("blkls"), {QStringLiteral("-l"), image});
    blkls.waitForFinished(-1);
    for (const QByteArray& line : blkls.readAllStandardOutput().split('\n'))
        if (line.endsWith("|f")) {
            // A line "1234|f" marks cluster 1234 as free. The bound check drops numbers past the
            // end of the map.
            const std::uint64_t c = line.left(line.indexOf('|')).toULongLong();
            if (c < layout.free.size())
                layout.free[static_cast<std::size_t>(c)] = true;
        }
    return fillFreeClusters(image, layout, pictures, hashes);
}

// Returns the shortest of three runs, as other load on the machine only adds time. One failed run
// ends it with -1; -1 in best means no time has been taken yet.
double bestOfThreeSeconds(const std::function<bool()>& once)
{
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        if (!once())
            return -1;
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Cuts off fractions of a millisecond, so 0.0127 s becomes 12, and passes -1 on.
qint64 bestOfThreeMs(const std::function<bool()>& once)
{
    const double seconds = bestOfThreeSeconds(once);
    return seconds < 0 ? -1 : static_cast<qint64>(seconds * 1000.0);
}

// The sync has to come first because the kernel drops only clean pages from the cache. A length of
// 0 in the advice means up to the end of the file.
void dropCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The time includes starting the program and waiting for its end. The failure message goes to
// stderr, apart from the results on stdout.
double timeTool(const QString& program, const QStringList& args, const QString& workDir)
{
    QElapsedTimer timer;
    timer.start();
    if (!runTool(program, args, workDir)) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

namespace {

// Deletes whatever is in dir, so it must be a folder kept for one tool's output.
bool freshFolder(const QString& dir)
{
    QDir(dir).removeRecursively();
    return QDir().mkpath(dir);
}

} // namespace

double timePhotorec(const QString& image, const QString& outDir)
{
    const QString photorec = toolPath(QStringLiteral("photorec"));
    if (!QFileInfo(photorec).isExecutable() || !freshFolder(outDir))
        return -1;
    // The image path is made absolute because the tool runs inside outDir, where a relative path
    // would point elsewhere.
    return timeTool(photorec,
                    {QStringLiteral("/log"), QStringLiteral("/d"), outDir + QStringLiteral("/recup"),
                     QStringLiteral("/cmd"), QFileInfo(image).absoluteFilePath(),
                     QStringLiteral("partition_none,fileopt,everything,enable,search")},
                    outDir);
}

double timeForemost(const QString& image, const QString& outDir)
{
    const QString foremost = toolPath(QStringLiteral("foremost"));
    if (!QFileInfo(foremost).isExecutable() || !freshFolder(outDir))
        return -1;
    // No working folder is set, so relative paths still hold. Foremost wants an empty output
    // folder, which freshFolder has just made.
    return timeTool(foremost, {QStringLiteral("-Q"), QStringLiteral("-t"), QStringLiteral("all"), QStringLiteral("-i"),
                               image, QStringLiteral("-o"), outDir});
}

// Returns the number of byte-identical files photorec recovered, or -1 when no round gave a time.
int printPhotorecBeside(const QString& image, const QString& workDir, double mib, double oursSeconds,
                        const std::vector<QByteArray>& wanted, int oursIdentical)
{
    const QString peerDir = workDir + QStringLiteral("/photorec");
    double photorec = -1;
    // The better of two rounds counts, and a failed round does not spoil a good one. Each round
    // empties the folder, so the files compared below are those the second one left.
    for (int round = 0; round < 2; ++round) {
        const double p = timePhotorec(image, peerDir);
        if (p > 0 && (photorec < 0 || p < photorec))
            photorec = p;
    }
    if (photorec <= 0) {
        std::printf("photorec    not run (testdisk's photorec is needed)\n");
        return -1;
    }
    int peerFiles = 0;
    const int peerSame = countIdentical(peerDir, wanted, &peerFiles);
    std::printf("photorec    %8.2f s  %8.1f MiB/s  (%d files, %d of %zu byte-identical)\n", photorec, mib / photorec,
                peerFiles, peerSame, wanted.size());
    // A ratio above 1 means ours was faster: 30 s against 20 s prints 1.50x. An equal number of
    // identical files counts as met.
    std::printf("photorec / ours: %.2fx; byte-identical files ours %d, photorec %d (%s)\n", photorec / oursSeconds,
                oursIdentical, peerSame, oursIdentical >= peerSame ? "at least photorec's: met" : "fewer: NOT met");
    return peerSame;
}

// The condition is tested before the deadline, so one that already holds succeeds even with ms at
// 0. Events are processed between tests because the condition may depend on signals or timers of
// this thread.
bool waitFor(const std::function<bool()>& done, int ms, int sliceMs)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

// Takes the number out of a line such as "VmHWM: 12345 kB". 0 means that the value could not be
// read.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Writing 5 to clear_refs sets the kernel's peak back to the present resident size, so that
// peakResidentKiB then covers only what follows.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5", 1);
}

// A count of /proc/self/io ("rchar:", "syscr:"); 0 when it cannot be read.
static std::uint64_t processIoCount(const QByteArray& field)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong();
    return 0;
}

// rchar counts the bytes handed over by read calls, including those served from the page cache. It
// runs from the start of the process, so one phase is the difference between two calls.
std::uint64_t processBytesRead()
{
    return processIoCount(QByteArrayLiteral("rchar:"));
}

std::uint64_t processReadCalls()
{
    return processIoCount(QByteArrayLiteral("syscr:"));
}

void printShareOfDd(double oursSeconds, double ddSeconds, double timesRead)
{
    // Also catches the -1 of a failed timing, and keeps the division below from meeting zero.
    if (oursSeconds <= 0 || ddSeconds <= 0) {
        std::printf("share of dd: not measured\n");
        return;
    }
    // The rates compare as the inverse of the times: 18 s for dd and 20 s for ours give 90.0 %,
    // just enough. The volume may be read up to 1.005 times, which leaves room for small extra
    // reads.
    const double percent = 100.0 * ddSeconds / oursSeconds;
    std::printf("ours %.2f s, dd %.2f s: the deep scan runs at %.1f %% of dd's rate (aim >= 90 %%: %s), "
                "read %.3f times the volume (aim 1.00: %s)\n",
                oursSeconds, ddSeconds, percent, percent >= 90.0 ? "met" : "NOT met", timesRead,
                timesRead <= 1.005 ? "met" : "NOT met");
}

double timeTestdiskQuickSearch(const QString& image, const QString& workDir, int* volumes)
{
    const QString testdisk = toolPath(QStringLiteral("testdisk"));
    // Set before the early return, so the caller has a defined count even when testdisk is not
    // there.
    if (volumes)
        *volumes = 0;
    if (!QFileInfo(testdisk).isExecutable() || !freshFolder(workDir))
        return -1;
    const double seconds =
        timeTool(testdisk,
                 {QStringLiteral("/log"), QStringLiteral("/cmd"), QFileInfo(image).absoluteFilePath(),
                  QStringLiteral("partition_i386,analyze")},
                 workDir);
    // What the search found, one line a volume: its type, start and end
    // (cylinder, head, sector) and size in sectors, indented by five spaces.
    QFile log(QDir(workDir).filePath(QStringLiteral("testdisk.log")));
    if (volumes && log.open(QIODevice::ReadOnly)) {
        // Exactly five spaces, then text, then seven numbers: three for the start, three for the
        // end and the size. A line indented further does not match, because the sixth character
        // must not be a space.
        static const QRegularExpression listed(
            QStringLiteral("^ {5}\\S.*\\s\\d+\\s+\\d+\\s+\\d+\\s+\\d+\\s+\\d+\\s+\\d+\\s+\\d+(\\s|$)"));
        while (!log.atEnd())
            if (listed.match(QString::fromLatin1(log.readLine())).hasMatch())
                ++*volumes;
    }
    return seconds;
}

// Fills out from the defaults, then from the arguments. temp must outlive the use of out.work,
// which may be its path. False means the signature catalogue was not found.
bool SetUpPictureBench(const QStringList& args, std::uint64_t defaultSizeMib, QTemporaryDir& temp,
                       PictureBenchSetup& out, std::uint32_t defaultClusterBytes)
{
    out.sizeMib = defaultSizeMib;
    out.clusterBytes = defaultClusterBytes;
    // Arguments are read as pairs of name and value after the program name. An unknown name is
    // skipped with its value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size-mib"))
            out.sizeMib = args[i + 1].toULongLong();
        else if (args[i] == QLatin1String("--pictures"))
            out.pictures = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--cluster-bytes"))
            out.clusterBytes = args[i + 1].toUInt();
        else if (args[i] == QLatin1String("--work"))
            out.work = args[i + 1];
    }
    if (out.work.isEmpty())
        out.work = temp.path();
    // Made here because makePictures writes into the folder without creating it.
    QDir(out.work).mkpath(QStringLiteral("pics"));
    out.catalogue = QCoreApplication::applicationDirPath() + QStringLiteral("/../../carving/FileSignatures.cfg");
    if (!QFile::exists(out.catalogue)) {
        std::fprintf(stderr, "no FileSignatures.cfg at %s\n", qPrintable(out.catalogue));
        return false;
    }
    return true;
}

// Replaces root with a new tree of one-byte files. Both patterns need a %1 for the index; without
// it the names would coincide.
bool makeFileTree(const QString& root, int folders, int files, const QString& folderPattern,
                  const QString& filePattern)
{
    QDir(root).removeRecursively();
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QLatin1Char('/') + folderPattern.arg(f);
        if (!QDir().mkpath(folder))
            return false;
        // Whole division: 10 files over 3 folders gives 3 in each, 9 in total.
        for (int i = 0; i < files / folders; ++i) {
            QFile out(folder + QLatin1Char('/') + filePattern.arg(i));
            if (!out.open(QIODevice::WriteOnly) || out.write("x", 1) != 1)
                return false;
        }
    }
    return true;
}

bool makeExt4FileImage(const QString& work, int files, int folders, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("ext4-%1.img").arg(files));
    // An image of this name is taken as it is; delete it to have it built anew.
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree-%1").arg(files));
    if (!makeFileTree(tree, folders, files, QStringLiteral("folder%1"), QStringLiteral("file%1.txt")))
        return false;
    // Room for every file's block and every inode, and some to spare.
    const qint64 mib = 64 + static_cast<qint64>(files) * 8 / 1024;
    // The -d option copies the tree in while formatting, so nothing needs to be mounted. At 8 KiB
    // a file plus 64 MiB, 100000 files give 64 + 781 = 845 MiB.
    const bool made = runTool(toolPath(QStringLiteral("mke2fs")),
                              {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                               QStringLiteral("-N"), QString::number(files + folders + 1000), QStringLiteral("-d"), tree,
                               image, QStringLiteral("%1M").arg(mib)});
    QDir(tree).removeRecursively();
    return made;
}

namespace {

// Reads up to four bytes, highest first: 02 00 gives 512. The unsigned cast stops a byte above 127
// from filling the upper bits with ones.
std::uint32_t bigEndian(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

} // namespace

// Walks the Apple partition map of the ISO and copies the first HFS partition to out. False means
// no such partition, a block size out of range or a failed read or write.
bool cutHfsPartition(const QString& iso, const QString& out)
{
    QFile in(iso);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Enough for 64 map blocks at the largest accepted block size of 4096.
    const QByteArray head = in.read(64 * 4096);
    if (head.size() < 4096)
        return false;
    const std::uint32_t block = bigEndian(head.constData() + 2, 2);
    if (block < 512 || block > 4096)
        return false;
    // Entries follow block 0, one per block, and the first block without the PM mark ends the map.
    // The size test keeps each entry inside the bytes read.
    for (std::uint32_t i = 1; i < 64 && (i + 1) * block <= static_cast<std::uint32_t>(head.size()); ++i) {
        const char* e = head.constData() + i * block;
        if (e[0] != 'P' || e[1] != 'M')
            break;
        // Compares nine characters only, so longer type names that begin the same way match too.
        if (std::memcmp(e + 48, "Apple_HFS", 9) != 0)
            continue;
        // Start and length are counted in map blocks. Widening before the multiplication keeps
        // offsets beyond 4 GiB intact.
        const std::uint64_t start = static_cast<std::uint64_t>(bigEndian(e + 8, 4)) * block;
        std::uint64_t left = static_cast<std::uint64_t>(bigEndian(e + 12, 4)) * block;
        QFile dst(out);
        if (!in.seek(static_cast<qint64>(start)) || !dst.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        while (left > 0) {
            // Copies at most 8 MiB at a time. A short read is fine, since left drops by what
            // really came; an empty one means that the ISO ends before the partition does.
            const QByteArray chunk = in.read(static_cast<qint64>(std::min<std::uint64_t>(left, 8 << 20)));
            if (chunk.isEmpty() || dst.write(chunk) != chunk.size())
                return false;
            left -= static_cast<std::uint64_t>(chunk.size());
        }
        return true;
    }
    return false;
}

// Reuses the pictures on disk when there are at least as many as asked for, and then returns them
// all, even beyond that number. Otherwise the set is made again. wanted gains the hash of each one
// that can be read.
QStringList PicturesOfSetup(const PictureBenchSetup& setup, std::vector<QByteArray>& wanted)
{
    const QString picDir = setup.work + QStringLiteral("/pics");
    QStringList pictures = QDir(picDir).entryList(QDir::Files, QDir::Name);
    for (QString& p : pictures)
        p = picDir + QLatin1Char('/') + p;
    if (pictures.size() < setup.pictures)
        pictures = makePictures(picDir, setup.pictures);
    for (const QString& p : pictures) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            wanted.push_back(sha1(f.readAll()));
    }
    return pictures;
}

// Has xorriso write an ISO that also carries an HFS+ volume, then cuts that volume out as the
// image.
bool makeHfsPlusImage(const QString& work, int folders, int files, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("hfsplus-%1.img").arg(files));
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree-%1").arg(files));
    const QString iso = QDir(work).filePath(QStringLiteral("hybrid-%1.iso").arg(files));
    if (!makeFileTree(tree, folders, files, QStringLiteral("folder%1"), QStringLiteral("file%1.txt")))
        return false;
    const bool made = runTool(toolPath(QStringLiteral("xorriso")),
                              {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                               QStringLiteral("-hfsplus"), QStringLiteral("-V"), QStringLiteral("BENCH"),
                               QStringLiteral("-o"), iso, tree}) &&
                      cutHfsPartition(iso, image);
    // The tree and the ISO are only steps on the way, and are removed whether or not the image was
    // made.
    QDir(tree).removeRecursively();
    QFile::remove(iso);
    return made;
}

} // namespace bench

