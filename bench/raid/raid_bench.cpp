// raid: times sequential reads of the virtual RAID volume through the sector
// entry point against reading the member files raw, and prints MB/s and the
// ratios (our time / peer time; 1.0 is as fast as the peer).
//
//   raid_bench [WORKDIR] [--mib N] [--no-deep]
//
//  1. RAID 5, four members, 64 KiB blocks: N MiB (default 1024) read in 64 KiB
//     pieces and in the 8 MiB requests of a deep scan, healthy and with one
//     member missing (every fourth block is rebuilt from the other three
//     members).
//  2. RAID 6, five members, 64 KiB blocks, two members missing (rows lose two
//     data blocks, or a data block and P or Q).
//  3. A deep scan through RAID 5: an NTFS volume of N MiB made by mkntfs, its
//     free clusters random with 200 ImageMagick pictures among them (as
//     bench_ntfs_deep makes it), striped over four members; the engine's
//     whole deep scan with the shipped signature catalogue reads it through
//     the virtual RAID. Printed: its rate as a share of the members' dd
//     (aim >= 80 %), the bytes it read over the volume's size, the pictures
//     it gives back byte-identical, and PhotoRec's time and count on the
//     flat volume image. `--no-deep` leaves this part out.
//  Peers: `cat` of the member files to /dev/null, `dd` of the member files
//  one after the other (bs=8M; the rate of the 8 MiB requests is printed as a
//  share of it), and, when this runs as root with loop devices, the md
//  driver and mdadm, `dd` of an md RAID 5 over the same member files.
//  Aim: healthy reads within 1.5 x the raw member read, rebuilds within 3 x;
//  8 MiB requests through RAID 5 at no less than 80 % of the members' dd.
//  The healthy 8 MiB reads are timed twice: with the members' shares read
//  at once (the reader's default) and one after another.
//
// The flat image and the member files (striped by mkraid) are made in WORKDIR
// (default ./raid-work) on the first run and kept. Each measurement is the
// best of three runs, so every side reads from a warm page cache.
#include "bench/common/ntfs_deep_scan.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/raid_layout.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr std::uint32_t kReadBytes = 64 * 1024;
constexpr std::uint32_t kBlockSectors = 128;   // 64 KiB

QString findTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return path;
}

// Runs a tool with its output to /dev/null; true on exit code 0.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(findTool(program), args);
    if (!p.waitForStarted() || !p.waitForFinished(-1))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "raid: %s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

double bestOf(const std::function<bool()>& work)
{
    double best = -1;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1;
        const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
        if (best < 0 || s < best)
            best = s;
    }
    return best;
}

bool makeFlat(const QString& path, std::uint64_t bytes)
{
    if (QFileInfo(path).size() == static_cast<qint64>(bytes))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<std::uint32_t> chunk(1 << 18);
    std::uint32_t x = 0x2545F491u;
    for (std::uint64_t done = 0; done < bytes; done += chunk.size() * 4) {
        for (std::uint32_t& w : chunk) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            w = x;
        }
        if (f.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(chunk.size() * 4)) !=
            static_cast<qint64>(chunk.size() * 4))
            return false;
    }
    return true;
}

struct Array {
    int level;
    int members;
    QString prefix;
};

bool stripe(const QString& flat, const Array& a)
{
    if (QFileInfo::exists(a.prefix + QString::number(a.members - 1)))
        return true;
    return run(QStringLiteral("bench_mkraid"),
               {QStringLiteral("--level"), QString::number(a.level), QStringLiteral("--members"),
                QString::number(a.members), QStringLiteral("--block-sectors"), QString::number(kBlockSectors),
                QStringLiteral("--order"), QStringLiteral("left-sync"), flat, a.prefix});
}

// Installs the array's model (member i on disk i; `missing` marked -1, -2).
void install(const Array& a, const std::set<int>& missing)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    VirtualRaidVolume& raid = GlobalAppInstance().raid;
    raid.RaidSourceActive = 0;
    raid.level = static_cast<std::uint8_t>(a.level);
    raid.parityRepetition = 1;
    raid.memberCount = a.members;
    raid.blockSectors = kBlockSectors;
    raid.blockBytes = kBlockSectors * 512;
    raid.members.clear();
    int gone = 0;
    for (int i = 0; i < a.members; ++i) {
        provider->setPhysicalDisk(i, a.prefix + QString::number(i));
        raid.members.push_back({missing.count(i) ? -(++gone) : i, 0, 0});
    }
    raid.missingMembers = -gone;
    if (a.level == 5)
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>((a.members - 1) * a.members);
    BuildParityLayoutRows(raid, kLeftSynchronous);
    platform::installBlockDeviceProvider(std::move(provider));
    raid.RaidSourceActive = 1;
}

bool readVolume(std::uint64_t bytes, std::uint32_t request = kReadBytes)
{
    std::vector<std::uint8_t> buf(request);
    for (std::uint64_t at = 0; at < bytes; at += request) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(request, bytes - at));
        if (!ReadSectors(0x80, at / 512, buf.data(), n))
            return false;
    }
    return true;
}

// The first byte at which the volume read in `request`-byte pieces differs
// from the flat image it was striped from; -1 when all of it is the same,
// -2 when a read fails.
qint64 firstDifference(const QString& flat, std::uint64_t bytes, std::uint32_t request)
{
    QFile f(flat);
    if (!f.open(QIODevice::ReadOnly))
        return -2;
    std::vector<std::uint8_t> ours(request);
    for (std::uint64_t at = 0; at < bytes; at += request) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(request, bytes - at));
        if (!ReadSectors(0x80, at / 512, ours.data(), n))
            return -2;
        const QByteArray want = f.read(n);
        if (want.size() != static_cast<qsizetype>(n))
            return -2;
        for (std::uint32_t i = 0; i < n; ++i)
            if (ours[i] != static_cast<std::uint8_t>(want[i]))
                return static_cast<qint64>(at + i);
    }
    return -1;
}

void reportSame(const char* what, qint64 difference)
{
    if (difference == -1)
        std::printf("%-44s the same bytes as the flat image\n", what);
    else if (difference == -2)
        std::printf("%-44s a read failed\n", what);
    else
        std::printf("%-44s DIFFERS from the flat image at byte %lld\n", what, static_cast<long long>(difference));
}

// dd of every member file in turn, 8 MiB blocks.
bool ddMembers(const QStringList& files)
{
    for (const QString& file : files)
        if (!run(QStringLiteral("dd"), {QStringLiteral("if=") + file, QStringLiteral("of=/dev/null"),
                                        QStringLiteral("bs=8M"), QStringLiteral("status=none")}))
            return false;
    return true;
}

void reportShare(const char* what, double seconds, std::uint64_t bytes, double ddSeconds, double aimPercent)
{
    if (seconds < 0 || ddSeconds <= 0) {
        std::printf("%-44s failed\n", what);
        return;
    }
    const double percent = 100.0 * ddSeconds / seconds;
    std::printf("%-44s %8.1f MB/s  %6.3f s  %5.1f %% of the members' dd", what,
                static_cast<double>(bytes) / 1e6 / seconds, seconds, percent);
    if (aimPercent > 0)
        std::printf(" (aim >= %.0f %%: %s)", aimPercent, percent >= aimPercent ? "met" : "NOT met");
    std::printf("\n");
}

void report(const char* what, double seconds, std::uint64_t bytes, double peerSeconds, double aim)
{
    if (seconds < 0) {
        std::printf("%-44s failed\n", what);
        return;
    }
    const double mbs = static_cast<double>(bytes) / 1e6 / seconds;
    std::printf("%-44s %8.1f MB/s  %6.3f s  ratio to cat %5.2f (aim <= %.1f)\n", what, mbs, seconds,
                seconds / peerSeconds, aim);
}

// md RAID 5 over loop devices of copies of the member files: its dd rate.
double mdRead(const Array& a, std::uint64_t bytes, const QString& work)
{
    if (::geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/proc/mdstat")) || findTool(QStringLiteral("mdadm")).isEmpty() ||
        !QFileInfo::exists(QStringLiteral("/dev/loop-control")))
        return -1;
    QStringList loops;
    const qint64 memberBytes = static_cast<qint64>(bytes / static_cast<std::uint64_t>(a.members - 1)) + (64 << 20);
    for (int i = 0; i < a.members; ++i) {
        const QString file = QDir(work).filePath(QStringLiteral("md-m%1").arg(i));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(memberBytes))
            return -1;
        f.close();
        QByteArray out;
        if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), file}, &out))
            return -1;
        loops << QString::fromUtf8(out).trimmed();
    }
    const QString md = QStringLiteral("/dev/md126");
    double seconds = -1;
    if (run(QStringLiteral("mdadm"), QStringList{QStringLiteral("--create"), md, QStringLiteral("--run"),
                                                 QStringLiteral("--level=5"), QStringLiteral("--raid-devices=%1").arg(a.members),
                                                 QStringLiteral("--chunk=64"), QStringLiteral("--assume-clean"),
                                                 QStringLiteral("--layout=left-symmetric")}
                                         << loops)) {
        seconds = bestOf([&] {
            return run(QStringLiteral("dd"), {QStringLiteral("if=") + md, QStringLiteral("of=/dev/null"),
                                              QStringLiteral("bs=64k"), QStringLiteral("count=%1").arg(bytes / kReadBytes),
                                              QStringLiteral("status=none")});
        });
        run(QStringLiteral("mdadm"), {QStringLiteral("--stop"), md});
    }
    for (const QString& loop : loops)
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
    return seconds;
}

// The third measurement above: the NTFS deep scan through a RAID 5 of four
// members, against the members' dd and PhotoRec on the flat volume image.
void deepScanThroughRaid5(const QString& work, std::uint64_t mib)
{
    const QString catalogue = QCoreApplication::applicationDirPath() + QStringLiteral("/../../carving/FileSignatures.cfg");
    if (!QFile::exists(catalogue)) {
        std::printf("deep scan through RAID 5: not run (no FileSignatures.cfg at %s)\n", qPrintable(catalogue));
        return;
    }
    GlobalAppInstance().store.ActiveSignatureList =
        std::make_shared<const std::vector<SignatureRecord>>(LoadSignatureFile(catalogue).active);
    const QString deepWork = QDir(work).filePath(QStringLiteral("deep"));
    const QString picDir = QDir(deepWork).filePath(QStringLiteral("pics"));
    QDir().mkpath(picDir);
    const QStringList pictures = bench::makePictures(picDir, 200);
    const QString image = QDir(deepWork).filePath(QStringLiteral("ntfs-%1.img").arg(mib));
    std::vector<QByteArray> wanted;
    const Array raid{5, 4, QDir(deepWork).filePath(QStringLiteral("ntfs-r5-%1-m").arg(mib))};
    QStringList members;
    for (int i = 0; i < raid.members; ++i) {
        members << raid.prefix + QString::number(i);
        QFile::remove(members.back());
    }
    if (pictures.isEmpty() || !bench::makeNtfsPictureImage(image, mib, 0, pictures, deepWork, wanted) ||
        !stripe(image, raid)) {
        std::printf("deep scan through RAID 5: not run (needs mkntfs, ntfscp, blkls, convert)\n");
        return;
    }
    const double ddMembersSeconds = bestOf([&] { return ddMembers(members); });
    install(raid, {});
    reportSame("the volume read in 64 KiB pieces", firstDifference(image, QFileInfo(image).size(), kReadBytes));
    reportSame("the volume read in 8 MiB pieces", firstDifference(image, QFileInfo(image).size(), 8u << 20));
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    const QString oursDir = QDir(deepWork).filePath(QStringLiteral("ours"));
    bench::NtfsDeepRun best;
    for (int round = 0; round < 2; ++round) {
        QDir(oursDir).removeRecursively();
        QDir().mkpath(oursDir);
        const bench::NtfsDeepRun r = bench::ntfsDeepScan(sectors, oursDir, kVirtualRaidDriveId);
        if (best.scanSeconds < 0 || r.scanSeconds < best.scanSeconds)
            best = r;
    }
    GlobalAppInstance().raid.RaidSourceActive = 0;
    int files = 0;
    const int identical = bench::countIdentical(oursDir, wanted, &files);
    // The same scan of the flat volume image, for the files it finds there.
    auto flatProvider = std::make_unique<platform::ImageBlockDeviceProvider>();
    flatProvider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(flatProvider));
    const QString flatDir = QDir(deepWork).filePath(QStringLiteral("ours-flat"));
    QDir(flatDir).removeRecursively();
    QDir().mkpath(flatDir);
    const bench::NtfsDeepRun flatRun = bench::ntfsDeepScan(sectors, flatDir);
    const int flatIdentical = bench::countIdentical(flatDir, wanted, &files);
    const double volumeBytes = static_cast<double>(sectors) * 512.0;
    std::printf("\ndeep scan through RAID 5: %llu MiB NTFS volume, %zu pictures in free clusters, 4 members\n",
                static_cast<unsigned long long>(mib), wanted.size());
    std::printf("%-44s %6.3f s\n", "dd of the 4 member files", ddMembersSeconds);
    reportShare("NTFS deep scan through RAID 5", best.scanSeconds, static_cast<std::uint64_t>(volumeBytes),
                ddMembersSeconds, 80);
    std::printf("the scan read %.3f times the volume (the members hold %.3f times it with parity); "
                "%zu carved, %d of %zu pictures byte-identical\n",
                static_cast<double>(best.bytesRead) / volumeBytes,
                static_cast<double>(raid.members) / static_cast<double>(raid.members - 1), best.carved, identical,
                wanted.size());
    std::printf("the same scan of the flat volume image: %.3f s, %zu carved, %d of %zu pictures byte-identical\n",
                flatRun.scanSeconds, flatRun.carved, flatIdentical, wanted.size());
    bench::printPhotorecBeside(image, deepWork, static_cast<double>(mib), best.scanSeconds, wanted, identical);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::uint64_t mib = 1024;
    QString work = QStringLiteral("raid-work");
    bool deep = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--mib") && i + 1 < args.size())
            mib = args[++i].toULongLong();
        else if (args[i] == QLatin1String("--no-deep"))
            deep = false;
        else
            work = args[i];
    }
    if (mib == 0)
        return 2;
    QDir().mkpath(work);
    const std::uint64_t bytes = mib * 1024 * 1024;
    const QString flat = QDir(work).filePath(QStringLiteral("flat-%1.img").arg(mib));
    const Array raid5{5, 4, QDir(work).filePath(QStringLiteral("r5-%1-m").arg(mib))};
    const Array raid6{6, 5, QDir(work).filePath(QStringLiteral("r6-%1-m").arg(mib))};
    if (!makeFlat(flat, bytes) || !stripe(flat, raid5) || !stripe(flat, raid6)) {
        std::fprintf(stderr, "raid: cannot make the arrays in %s\n", qPrintable(work));
        return 1;
    }
    const auto members = [](const Array& a) {
        QStringList files;
        for (int i = 0; i < a.members; ++i)
            files << a.prefix + QString::number(i);
        return files;
    };
    const double cat5 = bestOf([&] { return run(QStringLiteral("cat"), members(raid5)); });
    const double cat6 = bestOf([&] { return run(QStringLiteral("cat"), members(raid6)); });
    std::printf("%-44s %8.1f MB/s  %6.3f s\n", "cat of the 4 RAID 5 member files", static_cast<double>(bytes) / 1e6 / cat5,
                cat5);
    std::printf("%-44s %8.1f MB/s  %6.3f s\n", "cat of the 5 RAID 6 member files", static_cast<double>(bytes) / 1e6 / cat6,
                cat6);

    const double dd5 = bestOf([&] { return ddMembers(members(raid5)); });
    const double dd6 = bestOf([&] { return ddMembers(members(raid6)); });
    std::printf("%-44s %8.1f MB/s  %6.3f s\n", "dd of the 4 RAID 5 member files", static_cast<double>(bytes) / 1e6 / dd5,
                dd5);
    std::printf("%-44s %8.1f MB/s  %6.3f s\n", "dd of the 5 RAID 6 member files", static_cast<double>(bytes) / 1e6 / dd6,
                dd6);

    constexpr std::uint32_t kDeepScanRequest = 8u << 20;
    install(raid5, {});
    report("RAID 5, healthy, 64 KiB reads", bestOf([&] { return readVolume(bytes); }), bytes, cat5, 1.5);
    reportShare("RAID 5, healthy, 8 MiB reads", bestOf([&] { return readVolume(bytes, kDeepScanRequest); }), bytes,
                dd5, 80);
    DefaultRaidReader().setMembersAtOnce(false);
    reportShare("  the same, members one after another", bestOf([&] { return readVolume(bytes, kDeepScanRequest); }),
                bytes, dd5, 80);
    DefaultRaidReader().setMembersAtOnce(true);
    install(raid5, {1});
    report("RAID 5, member 1 missing, 64 KiB reads", bestOf([&] { return readVolume(bytes); }), bytes, cat5, 3.0);
    reportShare("RAID 5, member 1 missing, 8 MiB reads",
                bestOf([&] { return readVolume(bytes, kDeepScanRequest); }), bytes, dd5, 0);
    install(raid6, {1, 3});
    report("RAID 6, members 1 and 3 missing, 64 KiB reads", bestOf([&] { return readVolume(bytes); }), bytes, cat6, 3.0);
    reportShare("RAID 6, members 1 and 3 missing, 8 MiB reads",
                bestOf([&] { return readVolume(bytes, kDeepScanRequest); }), bytes, dd6, 0);
    GlobalAppInstance().raid.RaidSourceActive = 0;
    if (deep)
        deepScanThroughRaid5(work, mib);

    const double md = mdRead(raid5, bytes, work);
    if (md > 0)
        std::printf("%-44s %8.1f MB/s  %6.3f s\n", "dd of an md RAID 5 (4 members, 64 KiB)",
                    static_cast<double>(bytes) / 1e6 / md, md);
    else
        std::printf("dd of an md RAID 5: not measured (needs root, loop devices, the md driver and mdadm)\n");
    return 0;
}
