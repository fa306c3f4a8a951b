// Carving benchmark: our signature matcher against the raw read rate of dd
// and cat.
//
//   carve_bench [--size-mib N] [--pictures N] [--work DIR]
//
// Makes N distinct pictures with ImageMagick (JPEG baseline and progressive,
// PNG, GIF, BMP) and a set of audio files with sox, lame and ffmpeg (MP3 CBR,
// VBR and MPEG-2, ADTS AAC, WAV, AIFF, AU, Ogg Vorbis and Theora), lays them
// out at random 4096-byte clusters of an image of random data, then times on
// that image:
//   dd        the raw read rate (bs=8M), the ceiling of any scan
//   cat       the image copied to /dev/null
//   ours      a deep-scan loop: 8 MiB windows, the matcher per 512-byte unit
//             with the shipped catalogue, every carved file written out
// and prints each throughput, the ratios, how many of the embedded files the
// scan recovered byte-identical (per format), and the bytes the carve
// routines read per accepted file.
#include "bench/common/bench_tools.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"
#include "core/sector_access.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <random>

namespace {

// Bytes read through the sources of the counting provider.
std::atomic<std::uint64_t> g_bytesRead{0};

class CountingSource final : public platform::BlockSource {
public:
    explicit CountingSource(platform::BlockSourcePtr inner) : m_inner(std::move(inner)) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        g_bytesRead += bytes;
        return m_inner->readAt(offset, buffer, bytes, error);
    }
    bool writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        return m_inner->writeAt(offset, buffer, bytes, error);
    }
    std::uint64_t sizeBytes() const override { return m_inner->sizeBytes(); }
    QString path() const override { return m_inner->path(); }

private:
    platform::BlockSourcePtr m_inner;
};

// The image provider with every read of disk 0 counted.
class CountingProvider final : public platform::BlockDeviceProvider {
public:
    explicit CountingProvider(const QString& image) { m_inner.setPhysicalDisk(0, image); }
    platform::BlockSourcePtr openPhysicalDisk(int number, platform::ReadError* error) override
    {
        platform::BlockSourcePtr source = m_inner.openPhysicalDisk(number, error);
        return source ? std::make_shared<CountingSource>(std::move(source)) : nullptr;
    }
    platform::BlockSourcePtr openVolumeSlot(int slot, platform::ReadError* error) override
    {
        return m_inner.openVolumeSlot(slot, error);
    }
    platform::BlockSourcePtr openPath(const QString& path, platform::ReadError* error) override
    {
        return m_inner.openPath(path, error);
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return m_inner.physicalDisks(); }
    std::vector<platform::VolumeInfo> volumes() override { return m_inner.volumes(); }
    void bindVolumeSlot(int slot, const QString& path) override { m_inner.bindVolumeSlot(slot, path); }
    QString volumeSlotPath(int slot) const override { return m_inner.volumeSlotPath(slot); }
    void invalidate() override { m_inner.invalidate(); }

private:
    platform::ImageBlockDeviceProvider m_inner;
};

struct ScanCounts {
    std::uint64_t accepted = 0;
    std::uint64_t routineBytes = 0;   // read by the carve routines
};

bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

// Sets the MPEG-2 identifier in every ADTS header (ffmpeg writes MPEG-4
// ones; the carved header words are those of MPEG-2 AAC).
void setAdtsMpeg2Id(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return;
    QByteArray b = f.readAll();
    qsizetype p = 0;
    while (p + 7 <= b.size() && static_cast<std::uint8_t>(b[p]) == 0xFF) {
        b[p + 1] = static_cast<char>(b[p + 1] | 0x08);
        const int length = ((b[p + 3] & 3) << 11) | (static_cast<std::uint8_t>(b[p + 4]) << 3) |
                           (static_cast<std::uint8_t>(b[p + 5]) >> 5);
        if (length < 7)
            break;
        p += length;
    }
    f.seek(0);
    f.write(b);
}

// Audio files of every carved audio format, `sets` of each.
QStringList makeAudio(const QString& dir, int sets)
{
    QDir().mkpath(dir);
    QStringList out;
    const QString ff = QStringLiteral("ffmpeg");
    const QStringList quiet = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y")};
    for (int i = 0; i < sets; ++i) {
        const QString n = dir + QStringLiteral("/a%1").arg(i);
        const QString seconds = QString::number(40 + i);
        const QString wav = n + QStringLiteral("-src.wav");
        if (!runTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                             QStringLiteral("16"), wav, QStringLiteral("synth"), seconds,
                                             QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")}))
            return out;
        const auto add = [&](const QString& file, bool ok) {
            if (ok)
                out << file;
        };
        add(n + QStringLiteral(".cbr.mp3"), runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                                                               QStringLiteral("160"), QStringLiteral("--tt"),
                                                                               QStringLiteral("Bench"), wav,
                                                                               n + QStringLiteral(".cbr.mp3")}));
        add(n + QStringLiteral(".lsf.mp3"),
            runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                             QStringLiteral("--resample"), QStringLiteral("22.05"), wav,
                                             n + QStringLiteral(".lsf.mp3")}));
        add(n + QStringLiteral(".vbr.mp3"),
            runTool(ff, quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                            QStringLiteral("-q:a"), QStringLiteral("2"), n + QStringLiteral(".vbr.mp3")}));
        const QString aac = n + QStringLiteral(".aac");
        if (runTool(ff, quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-ac"), QStringLiteral("1"),
                                            QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-c:a"),
                                            QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts"), aac})) {
            setAdtsMpeg2Id(aac);
            out << aac;
        }
        for (const char* ext : {"wav", "aiff", "au"})
            add(n + QStringLiteral(".") + QLatin1String(ext),
                runTool(QStringLiteral("sox"), {wav, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                                                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                n + QStringLiteral(".") + QLatin1String(ext)}));
        add(n + QStringLiteral(".ogg"),
            runTool(ff, quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-ac"), QStringLiteral("1"),
                                            QStringLiteral("-c:a"), QStringLiteral("libvorbis"), n + QStringLiteral(".ogg")}));
        add(n + QStringLiteral(".ogv"),
            runTool(ff, quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=d=3:s=160x120:r=10"), QStringLiteral("-c:v"),
                                            QStringLiteral("libtheora"), n + QStringLiteral(".ogv")}));
        QFile::remove(wav);
    }
    return out;
}

// The format a corpus file stands for in the per-format counts.
QString formatOf(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    if (name.endsWith(QLatin1String(".mp3")))
        return name.section(QLatin1Char('.'), -2, -1);   // cbr.mp3, lsf.mp3, vbr.mp3
    return QFileInfo(file).suffix();
}

using bench::countIdentical;
using bench::makePictures;
using bench::sha1;
using bench::timeTool;

constexpr std::uint64_t kCluster = 4096;

struct Embedded {
    QString file;
    std::uint64_t offset = 0;
    QByteArray hash;
};

// Random data with the pictures at random clusters, one per slot.
bool makeImage(const QString& path, std::uint64_t size, const QStringList& pictures, std::vector<Embedded>& out)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 rng(99);
    const std::uint64_t slot = size / static_cast<std::uint64_t>(pictures.size()) / kCluster * kCluster;
    std::vector<std::uint64_t> chunk(1 << 20);   // 8 MiB of noise at a time
    for (std::uint64_t done = 0; done < size;) {
        for (auto& v : chunk)
            v = rng();
        const std::uint64_t n = std::min<std::uint64_t>(chunk.size() * 8, size - done);
        if (file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(n)) != static_cast<qint64>(n))
            return false;
        done += n;
    }
    for (int i = 0; i < pictures.size(); ++i) {
        QFile pic(pictures[i]);
        if (!pic.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = pic.readAll();
        const std::uint64_t room = slot > static_cast<std::uint64_t>(bytes.size()) + kCluster
                                       ? (slot - static_cast<std::uint64_t>(bytes.size()) - kCluster) / kCluster
                                       : 0;
        const std::uint64_t offset = static_cast<std::uint64_t>(i) * slot + (room ? rng() % room : 0) * kCluster;
        file.seek(static_cast<qint64>(offset));
        file.write(bytes);
        out.push_back({pictures[i], offset, sha1(bytes)});
    }
    return true;
}

std::vector<QByteArray> hashesOf(const std::vector<Embedded>& embedded)
{
    std::vector<QByteArray> out;
    for (const Embedded& e : embedded)
        out.push_back(e.hash);
    return out;
}

// The deep-scan loop: 8 MiB windows, the matcher per 512-byte unit, every
// accepted file read and written to `outDir`.
double scanOurs(const QString& image, std::uint64_t size, const QString& outDir, const QString& catalogue,
                ScanCounts& counts)
{
    platform::installBlockDeviceProvider(std::make_unique<CountingProvider>(image));
    std::uint64_t loopBytes = 0;   // windows and carved files read by the loop itself
    counts = ScanCounts{};
    g_bytesRead = 0;
    const SignatureLists lists = LoadSignatureFile(catalogue);
    const auto sigs = std::make_shared<const std::vector<SignatureRecord>>(lists.active);

    QElapsedTimer timer;
    timer.start();
    RawFileSys carver;
    SignatureMatcher matcher(carver, 0x80, sigs);
    constexpr std::uint32_t kWindow = 8 * 1024 * 1024;
    std::vector<std::uint8_t> window(kWindow + 512, 0);
    std::vector<std::uint8_t> file;
    qint64 readNs = 0, writeNs = 0;
    const std::uint64_t sectors = size / 512;
    std::uint64_t s = 0;
    while (s < sectors) {
        const std::uint64_t first = s;
        const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindow / 512, sectors - first) * 512);
        const qint64 t0 = timer.nsecsElapsed();
        // An unreadable window is searched as zeros, as the engines do.
        if (!ReadSectors(0x80, first, window.data(), bytes))
            std::fill(window.begin(), window.begin() + bytes, 0);
        loopBytes += bytes;
        readNs += timer.nsecsElapsed() - t0;
        std::fill(window.begin() + bytes, window.end(), 0);
        while (s < first + bytes / 512) {
            if (!matcher.MayMatch(window.data() + (s - first) * 512, 526)) {
                ++s;
                continue;
            }
            CarveResult result;
            QString ext;
            SkipCoveredClusters skip = 0;
            const std::uint8_t* unit = window.data() + (s - first) * 512;
            if (matcher.MatchSignature(unit, 526, &ext, nullptr, true, &result, s, s, &skip)) {
                const qint64 t1 = timer.nsecsElapsed();
                // Whole sectors are read; the file is cut to its size.
                const std::uint64_t n = std::min<std::uint64_t>(result.size, 64ull << 20);
                file.resize(static_cast<std::size_t>((n + 511) / 512 * 512));
                ++counts.accepted;
                loopBytes += file.size();
                if (!ReadSectors(0x80, s, file.data(), static_cast<std::uint32_t>(file.size())))
                    std::fill(file.begin(), file.end(), 0);   // written as zeros, as a recovery would
                QFile out(QStringLiteral("%1/%2.%3").arg(outDir).arg(s).arg(ext));
                if (out.open(QIODevice::WriteOnly))
                    out.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(n));
                writeNs += timer.nsecsElapsed() - t1;
                if (skip) {
                    s += (result.size + 511) / 512;
                    continue;
                }
            }
            ++s;
        }
    }
    const qint64 total = timer.nsecsElapsed();
    counts.routineBytes = g_bytesRead - loopBytes;
    std::printf("ours: %.3f s reading windows, %.3f s writing carved files, %.3f s matching and carving\n",
                readNs / 1e9, writeNs / 1e9, (total - readNs - writeNs) / 1e9);
    return static_cast<double>(total) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 1024, temp, setup))
        return 1;
    const std::uint64_t sizeMib = setup.sizeMib;
    const int pictures = setup.pictures;
    const QString work = setup.work;
    const QString catalogue = setup.catalogue;

    std::printf("making %d pictures with ImageMagick...\n", pictures);
    std::fflush(stdout);
    QStringList pics = makePictures(work + QStringLiteral("/pics"), pictures);
    std::printf("making audio files with sox, lame and ffmpeg...\n");
    std::fflush(stdout);
    pics += makeAudio(work + QStringLiteral("/audio"), 2);
    const QString image = work + QStringLiteral("/carve.img");
    const std::uint64_t size = sizeMib << 20;
    std::vector<Embedded> embedded;
    if (!makeImage(image, size, pics, embedded)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(image));
        return 1;
    }
    std::map<QString, int> kinds;
    for (const Embedded& e : embedded)
        ++kinds[formatOf(e.file)];
    std::printf("image: %llu MiB of random data with %zu files (", static_cast<unsigned long long>(sizeMib),
                embedded.size());
    for (const auto& [k, n] : kinds)
        std::printf(" %s %d", qPrintable(k), n);
    std::printf(" )\n\n");

    // The page cache holds the image for every run alike (one warm-up
    // read); each tool runs three times on a fresh output folder and its
    // best time counts, which keeps other load on the machine out of the
    // ratios.
    timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    const auto best = [&](const QString& outDir, const std::function<double()>& run) {
        double t = -1;
        for (int i = 0; i < 3; ++i) {
            if (!outDir.isEmpty()) {
                QDir(outDir).removeRecursively();
                QDir().mkpath(outDir);
            }
            const double r = run();
            if (r > 0 && (t < 0 || r < t))
                t = r;
        }
        return t;
    };
    const double dd = best(QString(), [&] {
        return timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    });
    const QString catCommand = QStringLiteral("cat '%1' >/dev/null").arg(image);
    const double cat = best(QString(), [&] { return timeTool(QStringLiteral("sh"), {QStringLiteral("-c"), catCommand}); });
    ScanCounts counts;
    const double ours = best(work + QStringLiteral("/ours"),
                             [&] { return scanOurs(image, size, work + QStringLiteral("/ours"), catalogue, counts); });

    const double mib = static_cast<double>(sizeMib);
    struct Row {
        const char* name;
        double seconds;
        QString dir;
    };
    const Row rows[] = {{"dd (raw read)", dd, QString()},
                        {"cat", cat, QString()},
                        {"ours", ours, work + QStringLiteral("/ours")}};
    std::printf("%-14s %9s %10s %14s %8s %16s\n", "tool", "seconds", "MiB/s", "ours faster by", "files", "byte-identical");
    for (const Row& r : rows) {
        if (r.seconds <= 0) {
            std::printf("%-14s %9s\n", r.name, "failed");
            continue;
        }
        int files = 0;
        const int identical = r.dir.isEmpty() ? 0 : countIdentical(r.dir, hashesOf(embedded), &files);
        const QString ratio = QString::number(r.seconds / ours, 'f', 2) + QLatin1Char('x');
        std::printf("%-14s %9.2f %10.1f %14s %8s %16s\n", r.name, r.seconds, mib / r.seconds, qPrintable(ratio),
                    r.dir.isEmpty() ? "-" : qPrintable(QString::number(files)),
                    r.dir.isEmpty() ? "-" : qPrintable(QStringLiteral("%1/%2").arg(identical).arg(embedded.size())));
    }
    std::printf("\nours reads at %.0f%% of the raw read rate of dd and %.0f%% of cat's\n", 100.0 * dd / ours,
                100.0 * cat / ours);

    // Byte-identical files per format.
    std::map<QString, std::vector<QByteArray>> byFormat;
    for (const Embedded& e : embedded)
        byFormat[formatOf(e.file)].push_back(e.hash);
    std::printf("\n%-10s %16s\n", "format", "byte-identical");
    for (const auto& [format, hashes] : byFormat) {
        int files = 0;
        const int identical = countIdentical(work + QStringLiteral("/ours"), hashes, &files);
        std::printf("%-10s %16s\n", qPrintable(format),
                    qPrintable(QStringLiteral("%1/%2").arg(identical).arg(hashes.size())));
    }
    std::printf("\ncarve routines read %.1f KiB per accepted file (%llu files accepted)\n",
                counts.accepted ? static_cast<double>(counts.routineBytes) / 1024.0 / static_cast<double>(counts.accepted)
                                : 0.0,
                static_cast<unsigned long long>(counts.accepted));
    return 0;
}
