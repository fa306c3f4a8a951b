// raid-search: times the RAID parameter search (mode 2) over four member
// images of 256 MiB each, striped by mkraid from a disk holding a FAT32
// volume (a FAT of about 2 MB, made by mkfs.fat with Windows' OEM name and a
// sub-folder) and an NTFS volume (mkntfs), RAID 5 with 64 KiB blocks, left
// asynchronous, start sector 0.
//
//   raid_search_bench [WORKDIR] [--quick]
//
// The candidates are every member order (24) x the 13 block sizes 1 KB ..
// 4096 KB x eight start sectors x the four parity orders: 9,984 layouts, each
// probed and scored on the worker thread with the member block cache. The
// bench prints the total time, the time per candidate, and the ratio of that
// to one probe of the true layout read without the cache (the cost a
// candidate would have if nothing were shared). No other program searches
// RAID parameters; one uncached probe x 9,984 is the reference.
// Aim: the whole search under 2 minutes on a 2-core machine.
//
// --quick tries the block sizes 16, 64 and 256 KB and start sector 0 only.
// The images are made in WORKDIR (default ./raid-search-work) and kept.
#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "platform/block_device_providers.h"
#include "raid/raid_parameters.h"
#include "raid/raid_probe.h"
#include "raid/raid_search.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

constexpr int kMembers = 4;
constexpr std::uint64_t kMemberBytes = 256ull << 20;
constexpr std::uint64_t kFlatSectors = kMemberBytes / 512 * (kMembers - 1);
constexpr std::uint64_t kFatStart = 2048;
constexpr std::uint64_t kFatSectors = 520000;   // ~254 MiB, 1-sector clusters: a FAT of ~2 MB
constexpr std::uint64_t kNtfsStart = kFatStart + kFatSectors + 2048;
constexpr std::uint64_t kNtfsSectors = kFlatSectors - kNtfsStart - 2048;

// Runs a tool (never through a shell) with `input` on its standard input;
// true on exit code 0.
bool run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    if (input.isEmpty())
        return bench::runTool(bench::toolPath(program), args);
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(bench::toolPath(program), args);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool sizedFile(const QString& path, std::uint64_t sectors)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(static_cast<qint64>(sectors * 512));
}

// Copies `volume` into `flat` at `sector` (sparse where the volume is zero).
bool place(const QString& volume, const QString& flat, std::uint64_t sector)
{
    return run(QStringLiteral("dd"), {QStringLiteral("if=") + volume, QStringLiteral("of=") + flat,
                                      QStringLiteral("bs=1M"), QStringLiteral("conv=notrunc,sparse"),
                                      QStringLiteral("oflag=seek_bytes"),
                                      QStringLiteral("seek=%1").arg(sector * 512), QStringLiteral("status=none")});
}

bool makeMembers(const QString& work, const QString& prefix)
{
    if (QFileInfo::exists(prefix + QString::number(kMembers - 1)))
        return true;
    const QString flat = work + QStringLiteral("/flat.img");
    const QString fat = work + QStringLiteral("/fat.vol");
    const QString ntfs = work + QStringLiteral("/ntfs.vol");
    if (!sizedFile(fat, kFatSectors) ||
        !run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                          QStringLiteral("1"), QStringLiteral("-n"), QStringLiteral("BENCH"), fat}))
        return false;
    {
        QFile f(fat);
        if (!f.open(QIODevice::ReadWrite) || !f.seek(3) || f.write("MSWIN4.1", 8) != 8)
            return false;
    }
    qputenv("MTOOLS_SKIP_CHECK", "1");
    if (!run(QStringLiteral("mmd"), {QStringLiteral("-i"), fat, QStringLiteral("::/PHOTOS")}))
        return false;
    if (!sizedFile(ntfs, kNtfsSectors) ||
        !run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), ntfs}))
        return false;
    const QByteArray script = QStringLiteral("label: dos\nstart=%1, size=%2, type=c\nstart=%3, size=%4, type=7\n")
                                  .arg(kFatStart).arg(kFatSectors).arg(kNtfsStart).arg(kNtfsSectors).toUtf8();
    if (!sizedFile(flat, kFlatSectors) ||
        !run(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), flat}, script) ||
        !place(fat, flat, kFatStart) || !place(ntfs, flat, kNtfsStart))
        return false;
    const bool ok = run(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_raid_search_mkraid")),
                        {QStringLiteral("--level"), QStringLiteral("5"), QStringLiteral("--members"),
                         QString::number(kMembers), QStringLiteral("--block-kib"), QStringLiteral("64"),
                         QStringLiteral("--order"), QStringLiteral("left-async"), flat, prefix});
    QFile::remove(fat);
    QFile::remove(ntfs);
    QFile::remove(flat);
    return ok;
}

std::vector<RaidTickEntry> ticks(const QStringList& texts)
{
    std::vector<RaidTickEntry> list;
    for (const QString& t : texts)
        list.push_back({t, true});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString work = QStringLiteral("raid-search-work");
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--quick"))
            quick = true;
        else
            work = a;
    }
    QDir().mkpath(work);
    const QString prefix = work + QStringLiteral("/member");
    if (!makeMembers(work, prefix))
        return 1;

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    for (int i = 0; i < kMembers; ++i)
        provider->setPhysicalDisk(i, prefix + QString::number(i));
    platform::installBlockDeviceProvider(std::move(provider));
    GlobalApp& global = GlobalAppInstance();
    global.raidReader = &DefaultRaidReader();
    VirtualRaidVolume& raid = global.raid;

    const std::uint64_t memberSectors = static_cast<std::uint64_t>(QFileInfo(prefix + QLatin1Char('0')).size()) / 512;
    RaidParameterBuilder builder(raid, [](const QString& text, int) {
        std::fprintf(stderr, "raid-search: %s\n", qPrintable(text));
    });
    builder.input.level = kRaidLevel5;
    for (int i = 0; i < kMembers; ++i)
        builder.input.members.push_back({i, memberSectors, QStringLiteral("0")});
    builder.input.blockSizeUnknown = true;
    builder.input.blockSize = QStringLiteral("Don't know...");
    builder.input.blockSizeTicks =
        quick ? ticks({QStringLiteral("16 KB"), QStringLiteral("64 KB"), QStringLiteral("256 KB")})
              : ticks({QStringLiteral("1 KB"), QStringLiteral("2 KB"), QStringLiteral("4 KB"), QStringLiteral("8 KB"),
                       QStringLiteral("16 KB"), QStringLiteral("32 KB"), QStringLiteral("64 KB"), QStringLiteral("128 KB"),
                       QStringLiteral("256 KB"), QStringLiteral("512 KB"), QStringLiteral("1024 KB"),
                       QStringLiteral("2048 KB"), QStringLiteral("4096 KB")});
    builder.input.parityOrderUnknown = true;
    builder.input.parityOrderIndex = 4;
    builder.input.parityOrderTicks = {true, true, true, true};
    builder.input.startSectorUnknown = !quick;
    builder.input.startSectorTicks = ticks({QStringLiteral("0"), QStringLiteral("34"), QStringLiteral("63"),
                                            QStringLiteral("64"), QStringLiteral("128"), QStringLiteral("256"),
                                            QStringLiteral("1024"), QStringLiteral("2048")});
    if (!builder.SetSearchMode(false) || raid.candidates.empty()) {
        std::fprintf(stderr, "raid-search: no candidates\n");
        return 1;
    }
    const std::size_t candidates = raid.candidates.size();

    // One probe of the true layout without the cache.
    const std::vector<RaidMember> entered = raid.fallbackMembers;
    raid.members = entered;
    raid.blockSectors = 128;
    raid.blockBytes = 64 * 1024;
    raid.dataBlocksPerCycle = static_cast<std::uint32_t>((kMembers - 1) * kMembers);
    BuildParityLayoutRows(raid, kLeftAsynchronous);
    raid.totalSectors = memberSectors * (kMembers - 1);
    double single = 0;
    std::uint32_t singlePoints = 0;
    {
        RaidReader reader(&raid);
        RaidVolumeProbe probe(raid, reader);
        const int rounds = 5;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rounds; ++i) {
            if (!probe.ProbeRaidCandidate()) {
                std::fprintf(stderr, "raid-search: the true layout does not pass\n");
                return 1;
            }
        }
        single = static_cast<double>(t.nsecsElapsed()) / 1e9 / rounds;
        singlePoints = probe.scorePoints;
    }

    RaidSearch search(global, [](const QString& text, int) { std::fprintf(stderr, "raid-search: %s\n", qPrintable(text)); });
    search.mode = 2;
    QElapsedTimer t;
    t.start();
    if (!search.StartRaidProcess() || !search.waitForFinished())
        return 1;
    const double total = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const double perCandidate = total / static_cast<double>(candidates);
    const RaidResult* best = raid.results.empty() ? nullptr : &raid.results.front();

    std::printf("raid-search: %zu candidates over %d members of %llu MiB (FAT32 and NTFS)\n", candidates, kMembers,
                static_cast<unsigned long long>(memberSectors / 2048));
    std::printf("  total                      %8.2f s  (aim < 120 s)\n", total);
    std::printf("  per candidate              %8.3f ms\n", perCandidate * 1e3);
    std::printf("  one probe without cache    %8.3f ms  (%u points)\n", single * 1e3, singlePoints);
    std::printf("  ratio per candidate / one uncached probe  %6.3f\n", perCandidate / single);
    std::printf("  uncached estimate for all  %8.2f s\n", single * static_cast<double>(candidates));
    std::printf("  cache hits %llu, misses %llu\n", static_cast<unsigned long long>(search.cacheHits()),
                static_cast<unsigned long long>(search.cacheMisses()));
    std::printf("  results %zu, best: %d-%d-%d-%d %u KB order %u start %llu, %u%%\n", raid.results.size(),
                best ? best->memberOrder[0] : -1, best ? best->memberOrder[1] : -1, best ? best->memberOrder[2] : -1,
                best ? best->memberOrder[3] : -1, best ? best->blockSizeKb : 0, best ? best->parityOrder : 0,
                static_cast<unsigned long long>(best ? best->startSector : 0), best ? best->percent : 0);
    return 0;
}
