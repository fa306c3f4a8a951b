// image: times the imaging worker against dd and prints MB/s and
// the ratios (our rate / the peer's rate; 1.0 is as fast as the peer).
//
//   image_bench [WORKDIR] [--mib N] [--runs R]
//
//  1. A healthy source file of N MiB (default 4096) of random data, imaged
//     whole by the worker and by `dd bs=4M conv=noerror,sync`. Aim: at
//     least 0.95 of dd's rate. GNU ddrescue copies the same source too.
//  2. The same source with ten bad sectors spread over ten 4 MiB chunks,
//     each failed read costing 50 ms (as a failing disk's retries would): the
//     worker reads such a chunk again sector by sector. Printed: time, and
//     what it left unread.
//
// Every side ends with its output on the disk (the worker fsyncs; dd is
// followed by `sync FILE`), and before every run the source's cached
// pages are dropped, so each run reads the source from the disk as a real
// imaging job does. Each figure is the best of R runs (default 2). The source
// is made in WORKDIR (default ./image-work) on the first run and kept.
#include "bench/bench_process.h"
#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "imaging/create_image_thread.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kChunkSectors = 8192;
constexpr int kBadSectors = 10;
constexpr unsigned long kFailureDelayMs = 50;

// Reads that touch a bad sector fail after a delay.
struct BadSectors {
    std::vector<std::uint64_t> sectors;
    bool fails(std::uint64_t offset, std::uint64_t bytes) const
    {
        for (std::uint64_t s : sectors)
            if (offset < (s + 1) * 512 && offset + bytes > s * 512)
                return true;
        return false;
    }
};

BadSectors g_bad;

class SlowFailingSource final : public platform::BlockSource {
public:
    explicit SlowFailingSource(platform::BlockSourcePtr inner) : m_inner(std::move(inner)) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        if (g_bad.fails(offset, bytes)) {
            QThread::msleep(kFailureDelayMs);
            std::memset(buffer, 0, bytes);
            if (error)
                *error = platform::ReadError::Io;
            return false;
        }
        return m_inner->readAt(offset, buffer, bytes, error);
    }
    void dropCache(std::uint64_t offset, std::uint64_t bytes) override { m_inner->dropCache(offset, bytes); }
    std::uint64_t sizeBytes() const override { return m_inner->sizeBytes(); }
    QString path() const override { return m_inner->path(); }

private:
    platform::BlockSourcePtr m_inner;
};

class BenchProvider final : public platform::BlockDeviceProvider {
public:
    explicit BenchProvider(QString source) : m_path(std::move(source)) {}
    platform::BlockSourcePtr openPhysicalDisk(int n, platform::ReadError* e) override
    {
        if (n != 0)
            return nullptr;
        if (!m_source)
            if (platform::BlockSourcePtr file = platform::openReadOnlyFile(m_path, e))
                m_source = std::make_shared<SlowFailingSource>(file);
        return m_source;
    }
    platform::BlockSourcePtr openVolumeSlot(int, platform::ReadError*) override { return nullptr; }
    platform::BlockSourcePtr openPath(const QString& p, platform::ReadError* e) override
    {
        return platform::openReadOnlyFile(p, e);
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return {}; }
    std::vector<platform::VolumeInfo> volumes() override { return {}; }
    void bindVolumeSlot(int, const QString&) override {}
    QString volumeSlotPath(int) const override { return {}; }
    void invalidate() override { m_source.reset(); }

private:
    QString m_path;
    platform::BlockSourcePtr m_source;
};

bool makeSource(const QString& path, std::uint64_t mib)
{
    if (QFileInfo(path).size() == static_cast<qint64>(mib << 20))
        return true;
    std::printf("making a %llu MiB source in %s ...\n", static_cast<unsigned long long>(mib), qPrintable(path));
    return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + path,
                                                 QStringLiteral("bs=4M"), QStringLiteral("count=%1").arg(mib / 4),
                                                 QStringLiteral("iflag=fullblock"), QStringLiteral("status=none")});
}

// One imaging job of the whole source by the worker; false unless it ended
// in success with every sector recorded.
bool imageWithWorker(const QString& target, std::uint64_t sectors)
{
    QFile::remove(target);
    QCreateImageThread thread;
    bool success = false;
    QObject::connect(&thread, &QCreateImageThread::OnCreateImageSuccess, [&] { success = true; });
    thread.SetRange(QStringLiteral("0"), QString::number(sectors));
    if (!thread.StartImaging(target))
        return false;
    thread.wait();
    while (thread.busy())
        QThread::msleep(1);
    return success && thread.recordedSectorCount() == sectors;
}

bool ddImage(const QString& source, const QString& target)
{
    QFile::remove(target);
    return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + source, QStringLiteral("of=") + target,
                                                 QStringLiteral("bs=4M"), QStringLiteral("conv=noerror,sync"),
                                                 QStringLiteral("status=none")}) &&
           bench::runTool(QStringLiteral("sync"), {target});
}

// GNU ddrescue's first pass over a healthy source, with its map file beside
// the copy; false when it is missing or failed.
bool ddrescueImage(const QString& source, const QString& target)
{
    const QString ddrescue = bench::toolPath(QStringLiteral("ddrescue"));
    if (!QFileInfo(ddrescue).isExecutable())
        return false;
    QFile::remove(target);
    QFile::remove(target + QStringLiteral(".map"));
    return bench::runTool(ddrescue, {QStringLiteral("-f"), QStringLiteral("-q"), source, target,
                                     target + QStringLiteral(".map")}) &&
           bench::runTool(QStringLiteral("sync"), {target});
}

void printLine(const char* what, double seconds, std::uint64_t bytes, double reference)
{
    if (seconds < 0) {
        std::printf("  %-28s failed\n", what);
        return;
    }
    const double rate = bytes / seconds / 1e6;
    std::printf("  %-28s %8.2f s  %8.1f MB/s", what, seconds, rate);
    if (reference > 0)
        std::printf("   ours/peer %.3f", reference / rate);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::uint64_t mib = 4096;
    int runs = 2;
    QString work = QStringLiteral("image-work");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--mib") && i + 1 < args.size())
            mib = args[++i].toULongLong();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            work = args[i];
    }
    mib = std::max<std::uint64_t>(mib / 4 * 4, 64);
    QDir().mkpath(work);
    const QString source = QDir(work).absoluteFilePath(QStringLiteral("source.bin"));
    const QString ours = QDir(work).absoluteFilePath(QStringLiteral("ours.img"));
    const QString peer = QDir(work).absoluteFilePath(QStringLiteral("peer.bin"));
    if (!makeSource(source, mib)) {
        std::fprintf(stderr, "image: cannot make the source\n");
        return 1;
    }
    const std::uint64_t bytes = mib << 20;
    const std::uint64_t sectors = bytes / 512;

    platform::installBlockDeviceProvider(std::make_unique<BenchProvider>(source));
    DriveListNode node;
    node.kind = kFixedDisk;
    node.name = QStringLiteral("bench");
    DiskRecord disk;
    disk.driveNumber = 0x80;
    disk.totalSectors = sectors;
    node.disk = disk;
    GlobalAppInstance().drives.setCurrentDrive(nullptr, &node);

    const auto cold = [&] {
        bench::dropCache(source);
        bench::dropCache(ours);
        bench::dropCache(peer);
    };

    std::printf("image: %llu MiB source, best of %d runs, cold source cache\n",
                static_cast<unsigned long long>(mib), runs);
    std::printf("healthy source:\n");
    const double tOurs = bench::bestOf(runs, [&] { return imageWithWorker(ours, sectors); }, cold);
    const double oursRate = tOurs > 0 ? bytes / tOurs / 1e6 : 0;
    printLine("imaging worker", tOurs, bytes, 0);
    const double tDd = bench::bestOf(runs, [&] { return ddImage(source, peer); }, cold);
    printLine("dd bs=4M conv=noerror,sync", tDd, bytes, oursRate);
    const bool same = bench::runTool(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(bytes), ours, peer});
    std::printf("  image data equal to dd's: %s\n", same ? "yes" : "NO");
    if (tDd > 0 && tOurs > 0)
        std::printf("  aim: at least 0.95 of dd's rate: %s (%.3f)\n", oursRate >= 0.95 * (bytes / tDd / 1e6) ? "met" : "NOT met",
                    oursRate / (bytes / tDd / 1e6));
    const double tRescue = bench::bestOf(runs, [&] { return ddrescueImage(source, peer); }, cold);
    printLine("ddrescue (first pass)", tRescue, bytes, oursRate);
    QFile::remove(peer + QStringLiteral(".map"));

    // Ten bad sectors, one in each of ten chunks spread over the source.
    const std::uint64_t chunks = sectors / kChunkSectors;
    for (int k = 0; k < kBadSectors; ++k)
        g_bad.sectors.push_back((chunks * k / kBadSectors) * kChunkSectors + 1234 + k);
    std::printf("ten bad sectors, %lu ms per failed read:\n", kFailureDelayMs);
    const double tBadOurs = bench::bestOf(runs, [&] { return imageWithWorker(ours, sectors); }, cold);
    printLine("imaging worker", tBadOurs, bytes, 0);
    std::printf("    unread: %u sectors (zeros, counted)\n", GlobalAppInstance().scan.BadSectorCount.load());
    QFile::remove(ours);
    QFile::remove(peer);
    return 0;
}
