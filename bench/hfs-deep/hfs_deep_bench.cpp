// hfs-deep: times the HFS deep scan of an HFS+ volume whose pictures were
// freed and whose catalog lost its header and root nodes, counts the
// pictures it carves byte-identical and the bytes it reads, against `dd`.
//
//   hfs_deep_bench [--size-mib N] [--pictures N] [--work DIR]
//
// The volume (2 GiB and 300 pictures by default) is the HFS+ partition of an
// xorriso hybrid of a tree of ImageMagick pictures (JPEG, progressive JPEG,
// PNG, GIF, BMP), 20 text documents and random filler files that bring it to
// the size asked for. The pictures' allocation blocks are then cleared in the
// allocation file, with the free-block count raised by them, as a deletion
// leaves them, and the catalog's header node and root index node are zeroed:
// the scan rebuilds the catalog from the leaves it finds.
// Ours: the engine's whole deep scan with the shipped signature catalogue
// (phases 1 to 4); the bytes it reads are the process's read bytes
// (/proc/self/io rchar) during the scan, over the volume's size. Every carved
// file is then read back through the engine (not timed) and compared with
// the pictures. Peer: `dd` (bs=8M), which reads the volume once and recovers
// nothing. Each side runs three times and its best time counts; the page
// cache holds the image for all of them.
#include "bench/common/bench_tools.h"
#include "bench/common/carved_sink.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/hfs/mac_file_sys.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

// Presents `image` as the current HFS+ volume (on disk 0 for the carving
// routines) for the life of the object.
class Volume {
public:
    explicit Volume(const QString& image)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        m_previous = platform::installBlockDeviceProvider(std::move(provider));
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
        VolumeRecord v;
        v.fsFamily = kFamilyHfsPlus;
        v.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        v.diskId = 0x80;
        node.volume = v;
        node.imagePath = image;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
    }
    ~Volume()
    {
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        platform::installBlockDeviceProvider(std::move(m_previous));
    }

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
};

// Keeps the records of the files named in `names`.
class PictureSink : public FoundEntrySink {
public:
    explicit PictureSink(const QSet<QString>& names) : m_names(names) {}
    std::vector<FoundEntryRecord> pictures;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        if (!r.isFolder() && m_names.contains(name))
            pictures.push_back(r);
    }

private:
    const QSet<QString>& m_names;
};

bool writeFiller(const QString& path, std::uint64_t bytes, std::uint64_t seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> chunk((1u << 20) / 8);
    for (std::uint64_t done = 0; done < bytes; done += 1u << 20) {
        for (std::uint64_t& v : chunk)
            v = random();
        const qint64 n = static_cast<qint64>(std::min<std::uint64_t>(1u << 20, bytes - done));
        if (f.write(reinterpret_cast<const char*>(chunk.data()), n) != n)
            return false;
    }
    return true;
}

// Frees the pictures' blocks and zeroes the catalog's header and root nodes.
bool damage(const QString& image, const QStringList& pictures)
{
    QSet<QString> names;
    for (const QString& p : pictures)
        names.insert(QFileInfo(p).fileName());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;   // start block, count
    {
        Volume volume(image);
        MacFileSys engine;
        PictureSink sink(names);
        engine.setSink(&sink);
        GlobalApp& app = GlobalAppInstance();
        app.scan.QuickScanFlag = 1;
        app.scan.DeepScanFlag = 0;
        app.scan.RecoverAllTypes = 1;
        app.scan.StopRequested = 0;
        engine.Init();
        engine.AttachSource(true);
        if (!engine.OpenVolume())
            return false;
        engine.RunCatalogPasses();
        for (const FoundEntryRecord& r : sink.pictures)
            for (const hfs::BlockExtent& e : engine.BuildHfsDataForkExtents(r, {false, false}))
                runs.emplace_back(e.startBlock, e.blockCount);
        engine.setSink(nullptr);
        if (sink.pictures.size() != static_cast<std::size_t>(pictures.size()))
            return false;
    }
    QFile f(image);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.seek(1024);
    QByteArray header = f.read(512);
    auto* h = reinterpret_cast<std::uint8_t*>(header.data());
    const std::uint32_t blockSize = bytes::be32(h + 40);
    const std::uint32_t freeBlocks = bytes::be32(h + 48);
    const qint64 bitmap = static_cast<qint64>(bytes::be32(h + 128)) * blockSize;
    std::uint32_t freed = 0;
    for (const auto& [start, count] : runs) {
        for (std::uint32_t b = start; b < start + count; ++b) {
            f.seek(bitmap + b / 8);
            char byte = 0;
            f.getChar(&byte);
            const char cleared = static_cast<char>(static_cast<std::uint8_t>(byte) & ~(0x80u >> (b % 8)));
            if (cleared != byte)
                ++freed;
            f.seek(bitmap + b / 8);
            f.putChar(cleared);
        }
    }
    bytes::putBe32(h + 48, freeBlocks + freed);
    f.seek(1024);
    f.write(header);
    // The catalog's header node and root node.
    const qint64 catalog = static_cast<qint64>(bytes::be32(h + 288)) * blockSize;
    f.seek(catalog);
    const QByteArray node = f.read(512);
    const auto* n = reinterpret_cast<const std::uint8_t*>(node.constData());
    const std::uint32_t root = bytes::be32(n + 16);
    const std::uint32_t nodeSize = bytes::be16(n + 32);
    const QByteArray zeros(static_cast<qsizetype>(nodeSize), '\0');
    f.seek(catalog + static_cast<qint64>(root) * nodeSize);
    f.write(zeros);
    f.seek(catalog);
    f.write(zeros);
    return true;
}

bool makeImage(const bench::PictureBenchSetup& setup, const QStringList& pictures, const QString& image)
{
    if (QFileInfo::exists(image))
        return true;
    const QString tree = setup.work + QStringLiteral("/tree");
    QDir(tree).removeRecursively();
    QDir().mkpath(tree + QStringLiteral("/Pictures"));
    QDir().mkpath(tree + QStringLiteral("/Filler"));
    std::uint64_t used = 0;
    for (const QString& p : pictures) {
        if (!QFile::copy(p, tree + QStringLiteral("/Pictures/") + QFileInfo(p).fileName()))
            return false;
        used += static_cast<std::uint64_t>(QFileInfo(p).size());
    }
    bench::writeDocuments(tree + QStringLiteral("/Documents"));
    const std::uint64_t want = setup.sizeMib << 20;
    const std::uint64_t filler = want > used + (16u << 20) ? want - used - (16u << 20) : 0;
    constexpr std::uint64_t kFillerFile = 64u << 20;
    for (std::uint64_t at = 0, i = 0; at < filler; at += kFillerFile, ++i)
        if (!writeFiller(tree + QStringLiteral("/Filler/part%1.bin").arg(i), std::min(kFillerFile, filler - at), i + 1))
            return false;
    const QString iso = setup.work + QStringLiteral("/hybrid.iso");
    const QString partial = image + QStringLiteral(".part");
    const bool made = bench::runTool(bench::toolPath(QStringLiteral("xorriso")),
                                     {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                      QStringLiteral("-hfsplus"), QStringLiteral("-V"), QStringLiteral("BENCH"),
                                      QStringLiteral("-o"), iso, tree}) &&
                      bench::cutHfsPartition(iso, partial);
    QDir(tree).removeRecursively();
    QFile::remove(iso);
    return made && damage(partial, pictures) && QFile::rename(partial, image);
}

struct DeepRun {
    double seconds = -1;
    std::uint64_t bytes = 0;
    std::size_t entries = 0;
    std::size_t carved = 0;
    int identical = 0;
};

DeepRun deepScan(const QString& image, const std::vector<QByteArray>& wanted, bool readBack)
{
    GlobalApp& app = GlobalAppInstance();
    Volume volume(image);
    MacFileSys engine;
    bench::CarvedSink sink;
    engine.setSink(&sink);
    app.scan.StopRequested = 0;
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 1;
    app.scan.SignatureSearchEnabled = 1;
    DeepRun run;
    const std::uint64_t before = bench::processBytesRead();
    QElapsedTimer t;
    t.start();
    engine.Init();
    engine.AttachSource(true);
    engine.DeepScan();
    run.seconds = t.nsecsElapsed() / 1e9;
    run.bytes = bench::processBytesRead() - before;
    run.entries = sink.entries;
    run.carved = sink.carved.size();
    if (readBack)
        run.identical = bench::countIdenticalCarved(engine, sink.carved, wanted);
    engine.setSink(nullptr);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 2048, temp, setup))
        return 1;
    const QString image = setup.work + QStringLiteral("/hfsplus-deep-%1.img").arg(setup.sizeMib);
    std::vector<QByteArray> wanted;
    const QStringList pictures = bench::PicturesOfSetup(setup, wanted);
    if (!makeImage(setup, pictures, image)) {
        std::fputs("hfs-deep: the image could not be made (xorriso)\n", stderr);
        return 1;
    }
    GlobalAppInstance().store.ActiveSignatureList =
        std::make_shared<const std::vector<SignatureRecord>>(LoadSignatureFile(setup.catalogue).active);

    const double dd = bench::bestOfThreeMs([&] {
        return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                                     QStringLiteral("bs=8M")});
    }) / 1000.0;
    const double ours = bench::bestOfThreeMs([&] { return deepScan(image, wanted, false).seconds >= 0; }) / 1000.0;
    const DeepRun last = deepScan(image, wanted, true);
    const double size = static_cast<double>(QFileInfo(image).size());
    const double mib = size / (1024.0 * 1024.0);
    std::printf("hfs-deep: %.0f MiB HFS+ volume (xorriso), %zu freed pictures, catalog header and root node zeroed\n", mib,
                wanted.size());
    std::printf("dd          %8.2f s  %8.1f MiB/s  (reads the volume once: 1.00 of its size; recovers no file)\n", dd,
                mib / dd);
    std::printf("deep scan   %8.2f s  %8.1f MiB/s  (read %.3f of the volume size; %zu entries, %zu carved, "
                "%d of %zu pictures byte-identical)\n",
                ours, mib / ours, static_cast<double>(last.bytes) / size, last.entries, last.carved, last.identical,
                wanted.size());
    std::printf("ratio deep scan / dd %.2f\n", ours / dd);
    bench::printShareOfDd(ours, dd, static_cast<double>(last.bytes) / size);
    bench::printPhotorecBeside(image, setup.work, mib, ours, wanted, last.identical);
    return 0;
}
