// The NTFS deep scan against the raw read rate of dd on the same NTFS volume image.
//
//   bench_ntfs_deep [--size-mib N] [--pictures N] [--work DIR]
//
// Makes an NTFS volume with mkntfs (2 GiB by default), copies a few files in
// with ntfscp, fills its free clusters with random data and writes N
// ImageMagick pictures (JPEG, progressive JPEG, PNG, GIF, BMP) at random
// free clusters (sleuthkit's blkls tells which are free). Then times
//   ours      the engine's whole deep scan (cluster size, $Bitmap, the
//             record and cluster search, the result tree) with the shipped
//             signature catalogue, and every carved file written out
//   dd        reading the whole image (bs=8M), the ceiling of any scan
// and prints both times, their ratio and how many of the pictures the scan
// recovered byte-identical. The page cache holds the image for both alike
// (one warm-up read); each side runs twice and its best time counts.
#include "bench/common/bench_tools.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

class CollectingSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> carved;
    std::size_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& record, const QString&, int) override
    {
        ++entries;
        if ((record.flags & kEntryCarved) && !record.isFolder())
            carved.push_back(record);
    }
};

QByteArray toolOutput(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

struct Layout {
    std::vector<QByteArray> hashes;   // SHA-1 of every picture placed
};

// The volume, its files, the noise in its free clusters and the pictures.
bool makeImage(const QString& image, std::uint64_t sizeMib, const QStringList& pictures, const QString& work,
               Layout& layout)
{
    QFile::remove(image);
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>(sizeMib) << 20))
            return false;
    }
    if (!bench::runTool(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}))
        return false;
    for (int i = 0; i < 20; ++i) {
        const QString file = QStringLiteral("%1/doc%2.txt").arg(work).arg(i);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QByteArray("a document of the benchmark volume\n").repeated(200 + i * 50));
        f.close();
        if (!bench::runTool(QStringLiteral("ntfscp"), {image, file, QStringLiteral("doc%1.txt").arg(i)}))
            return false;
    }
    // Cluster size from the boot sector; free clusters from sleuthkit.
    QFile f(image);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray boot = f.read(512);
    const std::uint64_t clusterBytes =
        static_cast<std::uint64_t>(static_cast<std::uint8_t>(boot[11]) | (static_cast<std::uint8_t>(boot[12]) << 8)) *
        static_cast<std::uint8_t>(boot[13]);
    std::vector<bool> free(static_cast<std::size_t>((sizeMib << 20) / clusterBytes), false);
    for (const QByteArray& line : toolOutput(QStringLiteral("blkls"), {QStringLiteral("-l"), image}).split('\n'))
        if (line.endsWith("|f")) {
            const std::uint64_t c = line.left(line.indexOf('|')).toULongLong();
            if (c < free.size())
                free[static_cast<std::size_t>(c)] = true;
        }
    // Random data in every free run, written a run at a time.
    std::mt19937_64 rng(77);
    std::vector<std::uint64_t> noise;
    for (std::size_t c = 0; c < free.size();) {
        if (!free[c]) {
            ++c;
            continue;
        }
        std::size_t end = c;
        while (end < free.size() && free[end] && end - c < 2048)
            ++end;
        noise.resize(static_cast<std::size_t>((end - c) * clusterBytes / 8));
        for (auto& v : noise)
            v = rng();
        f.seek(static_cast<qint64>(c * clusterBytes));
        f.write(reinterpret_cast<const char*>(noise.data()), static_cast<qint64>(noise.size() * 8));
        c = end;
    }
    // One picture per slot of the volume, at a free run that holds it.
    const std::uint64_t slot = free.size() / static_cast<std::uint64_t>(pictures.size());
    for (int i = 0; i < pictures.size(); ++i) {
        QFile picture(pictures[i]);
        if (!picture.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = picture.readAll();
        const std::uint64_t need = (static_cast<std::uint64_t>(bytes.size()) + clusterBytes - 1) / clusterBytes;
        const std::uint64_t from = i * slot + rng() % std::max<std::uint64_t>(1, slot / 2);
        for (std::uint64_t c = from; c + need < std::min<std::uint64_t>((i + 1) * slot, free.size()); ++c) {
            bool fits = true;
            for (std::uint64_t k = 0; k < need && fits; ++k)
                fits = free[static_cast<std::size_t>(c + k)];
            if (!fits)
                continue;
            f.seek(static_cast<qint64>(c * clusterBytes));
            f.write(bytes);
            layout.hashes.push_back(bench::sha1(bytes));
            for (std::uint64_t k = 0; k < need; ++k)
                free[static_cast<std::size_t>(c + k)] = false;
            break;
        }
    }
    return true;
}

// One deep scan of the image, every carved file written to outDir.
double scanOurs(const QString& image, const QString& outDir, std::size_t& entries, std::size_t& carved)
{
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.diskId = 0x80;
    volume.sectorCount = sectors;
    volume.endSector = sectors - 1;
    volume.fsCode = kFsNtfs;
    node.volume = volume;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);

    QElapsedTimer timer;
    timer.start();
    NTFileSys engine;
    CollectingSink sink;
    engine.setSink(&sink);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    app.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    const double scanned = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    for (FoundEntryRecord& entry : sink.carved) {
        QFile out(QStringLiteral("%1/%2").arg(outDir).arg(entry.id));
        if (!out.open(QIODevice::WriteOnly))
            continue;
        engine.StreamFoundFile(entry, [&out](const std::uint8_t* d, std::size_t n) {
            return out.write(reinterpret_cast<const char*>(d), static_cast<qint64>(n)) == static_cast<qint64>(n);
        });
    }
    const double total = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("ours: %.2f s deep scan (%zu entries, %zu carved), %.2f s writing carved files\n", scanned,
                sink.entries, sink.carved.size(), total - scanned);
    entries = sink.entries;
    carved = sink.carved.size();
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 2048, temp, setup))
        return 1;
    const std::uint64_t sizeMib = setup.sizeMib;
    const int pictures = setup.pictures;
    const QString work = setup.work;
    const QString catalogue = setup.catalogue;
    const SignatureLists lists = LoadSignatureFile(catalogue);
    GlobalAppInstance().store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);

    std::printf("making %d pictures with ImageMagick and a %llu MiB NTFS volume...\n", pictures,
                static_cast<unsigned long long>(sizeMib));
    std::fflush(stdout);
    const QStringList pics = bench::makePictures(work + QStringLiteral("/pics"), pictures);
    const QString image = work + QStringLiteral("/ntfs-deep.img");
    Layout layout;
    if (pics.isEmpty() || !makeImage(image, sizeMib, pics, work, layout)) {
        std::fprintf(stderr, "cannot make %s (needs mkntfs, ntfscp, blkls, convert)\n", qPrintable(image));
        return 1;
    }
    std::printf("image: %llu MiB NTFS, 20 files copied in, free clusters random, %zu pictures in free clusters\n\n",
                static_cast<unsigned long long>(sizeMib), layout.hashes.size());

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(provider));

    bench::timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    const QString oursDir = work + QStringLiteral("/ours");
    double ours = -1;
    double dd = -1;
    std::size_t entries = 0;
    std::size_t carved = 0;
    for (int round = 0; round < 2; ++round) {
        QDir(oursDir).removeRecursively();
        QDir().mkpath(oursDir);
        const double o = scanOurs(image, oursDir, entries, carved);
        if (ours < 0 || o < ours)
            ours = o;
        const double d = bench::timeTool(
            QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
        if (d > 0 && (dd < 0 || d < dd))
            dd = d;
    }
    int oursFiles = 0;
    const int oursSame = bench::countIdentical(oursDir, layout.hashes, &oursFiles);
    const double mib = static_cast<double>(sizeMib);
    std::printf("\n%-10s %9s %9s %8s %16s\n", "tool", "seconds", "MiB/s", "files", "byte-identical");
    std::printf("%-10s %9.2f %9.1f %8d %13d/%zu\n", "ours", ours, mib / ours, oursFiles, oursSame, layout.hashes.size());
    if (dd > 0) {
        std::printf("%-10s %9.2f %9.1f\n", "dd", dd, mib / dd);
        std::printf("\ndd / ours: %.2fx (the deep scan runs at %.0f%% of the raw read rate)\n", dd / ours, 100.0 * dd / ours);
    } else {
        std::printf("%-10s %9s\n", "dd", "failed");
    }
    return 0;
}
