// Carving benchmark: our signature matcher against the raw read rate of dd.
//
//   carve_bench [--size-mib N] [--pictures N] [--work DIR]
//
// Makes N distinct pictures with ImageMagick (JPEG baseline and progressive,
// PNG, GIF, BMP), TIFFs (both byte orders, strips and tiles, tagged by
// exiftool), DNG-like files made from such TIFFs and camera raw files of
// every TIFF-based kind (written by the raw builder of the carving tests
// around ImageMagick JPEGs), lays them out at random
// 4096-byte clusters of an image of random data, then times on that image:
//   dd        the raw read rate (bs=8M), the ceiling of any scan
//   cat       a plain read of the image to /dev/null
//   ours      a deep-scan loop: 8 MiB windows, the matcher per 512-byte unit
//             with the shipped catalogue, every carved file written out
// and prints each throughput, the ratios, and how many of the embedded
// files of each format the scan recovered byte-identical.
#include "bench/common/bench_tools.h"
#include "carving/tests/raw_builder.h"
#include "carving/tests/tiff_builder.h"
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
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <random>

namespace {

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
double scanOurs(const QString& image, std::uint64_t size, const QString& outDir, const QString& catalogue)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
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
    std::printf("ours: %.3f s reading windows, %.3f s writing carved files, %.3f s matching and carving\n",
                readNs / 1e9, writeNs / 1e9, (total - readNs - writeNs) / 1e9);
    return static_cast<double>(total) / 1e9;
}

// TIFF variants written by ImageMagick and tagged by exiftool; every fifth
// and sixth file gets DNGVersion and the SubIFDs of the test builder (a
// preview JPEG and the raw image's directory).
QStringList makeTiffs(const QString& dir, int count)
{
    QDir().mkpath(dir);
    QStringList made;
    const QString preview = dir + QStringLiteral("/preview.jpg");
    bench::runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("160x120"),
                                               QStringLiteral("gradient:red-blue"), preview});
    QFile previewFile(preview);
    const QByteArray jpeg = previewFile.open(QIODevice::ReadOnly) ? previewFile.readAll() : QByteArray();
    for (int i = 0; i < count; ++i) {
        const int kind = i % 6;
        const bool dng = kind >= 4;
        const QString out = QStringLiteral("%1/t%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0'))
                                .arg(dng ? QStringLiteral("dng") : QStringLiteral("tif"));
        const QString tif = dng ? out + QStringLiteral(".tif") : out;
        QStringList args{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(160 + 32 * (i % 7)).arg(120 + 16 * (i % 5)),
                         QStringLiteral("-seed"), QString::number(i + 1), QStringLiteral("plasma:fractal"),
                         QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-endian"),
                         i % 2 ? QStringLiteral("MSB") : QStringLiteral("LSB")};
        if (kind == 1 || kind == 2)
            args << QStringLiteral("-define") << QStringLiteral("tiff:rows-per-strip=16");
        if (kind == 3)
            args << QStringLiteral("-define") << QStringLiteral("tiff:tile-geometry=64x64");
        if (!bench::runTool(QStringLiteral("convert"), args << tif))
            continue;
        QStringList tags{QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Acme"),
                         QStringLiteral("-Model=XY-%1").arg(i), QStringLiteral("-IFD0:ModifyDate=2014:03:04 05:06:07")};
        if (dng)
            tags << QStringLiteral("-DNGVersion=1.4.0.0");
        if (!bench::runTool(QStringLiteral("exiftool"), tags << tif))
            continue;
        if (dng) {
            QFile in(tif);
            QFile file(out);
            if (!in.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
                continue;
            file.write(tiffbuild::AddSubIfds(in.readAll(), jpeg, nullptr));
            file.close();
            QFile::remove(tif);
        }
        made << out;
    }
    return made;
}

// Camera raw files built on TIFF, every kind in turn, each embedding JPEGs
// of its own made by ImageMagick.
QStringList makeRaws(const QString& dir, int count)
{
    QDir().mkpath(dir);
    QStringList made;
    for (int i = 0; i < count; ++i) {
        const QString large = dir + QStringLiteral("/large.jpg");
        const QString small = dir + QStringLiteral("/small.jpg");
        if (!bench::runTool(QStringLiteral("convert"),
                            {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(160 + 16 * (i % 9)).arg(120 + 8 * (i % 5)),
                             QStringLiteral("-seed"), QString::number(i + 101), QStringLiteral("plasma:fractal"), large}) ||
            !bench::runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("-seed"),
                                                        QString::number(i + 201), QStringLiteral("plasma:fractal"), small}))
            continue;
        QFile l(large), s(small);
        if (!l.open(QIODevice::ReadOnly) || !s.open(QIODevice::ReadOnly))
            continue;
        using namespace rawbuild;
        const Jpegs j{l.readAll(), s.readAll()};
        Options mm;
        mm.bigEndian = true;
        Options mode2, mode3;
        mode2.kodakMode = 2;
        mode3.kodakMode = 3;
        mode3.subIfdCount = 3;
        const std::vector<std::function<RawFile()>> kinds = {
            [&] { return Nef(j, i % 2 ? mm : Options{}); }, [&] { return Cr2(j); }, [&] { return Orf(j); },
            [&] { return Sr2(j); }, [&] { return Srf(j); }, [&] { return Arw(j); }, [&] { return Pef(j); },
            [&] { return Erf(j); }, [&] { return Mef(j); }, [&] { return KodakRaw(j); },
            [&] { return KodakRaw(j, mode3); }, [&] { return KodakRaw(j, mode2); }, [&] { return KodakTiff(j); },
            [&] { return Panasonic(j); }, [&] { return Leaf(j, mm); }};
        const RawFile raw = kinds[static_cast<std::size_t>(i) % kinds.size()]();
        const QString out = QStringLiteral("%1/r%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0')).arg(raw.suffix);
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(raw.bytes) != raw.bytes.size())
            continue;
        made << out;
    }
    return made;
}

// Wall time of `cat image` with its output to /dev/null; -1 when it failed.
double timeCat(const QString& image)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("cat"), {image});
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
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
    std::printf("making %d TIFF and DNG files with ImageMagick and exiftool...\n", std::max(6, pictures / 4));
    std::fflush(stdout);
    pics += makeTiffs(work + QStringLiteral("/tiffs"), std::max(6, pictures / 4));
    std::printf("making %d camera raw files with the raw builder...\n", std::max(15, pictures / 4));
    std::fflush(stdout);
    pics += makeRaws(work + QStringLiteral("/raws"), std::max(15, pictures / 4));
    const QString image = work + QStringLiteral("/carve.img");
    const std::uint64_t size = sizeMib << 20;
    std::vector<Embedded> embedded;
    if (!makeImage(image, size, pics, embedded)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(image));
        return 1;
    }
    std::map<QString, int> kinds;
    for (const Embedded& e : embedded)
        ++kinds[QFileInfo(e.file).suffix()];
    std::printf("image: %llu MiB of random data with %zu pictures (", static_cast<unsigned long long>(sizeMib),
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
    const double cat = best(QString(), [&] { return timeCat(image); });
    const double ours = best(work + QStringLiteral("/ours"),
                             [&] { return scanOurs(image, size, work + QStringLiteral("/ours"), catalogue); });

    const double mib = static_cast<double>(sizeMib);
    struct Row {
        const char* name;
        double seconds;
        QString dir;
    };
    const Row rows[] = {{"dd (raw read)", dd, QString()},
                        {"cat (raw read)", cat, QString()},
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
    std::printf("\nours reads at %.0f%% of the raw read rate of dd, %.0f%% of cat's\n", 100.0 * dd / ours,
                100.0 * cat / ours);
    // Byte-identical files per format (by the original's suffix).
    std::printf("\n%-8s %8s %16s\n", "format", "embedded", "byte-identical");
    for (const auto& [kind, count] : kinds) {
        std::vector<QByteArray> wanted;
        for (const Embedded& e : embedded)
            if (QFileInfo(e.file).suffix() == kind)
                wanted.push_back(e.hash);
        int files = 0;
        const int identical = countIdentical(work + QStringLiteral("/ours"), wanted, &files);
        std::printf("%-8s %8d %16d\n", qPrintable(kind), count, identical);
    }
    return 0;
}
