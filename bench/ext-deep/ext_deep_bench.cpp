// ext-deep: times the ext deep scan of an ext4 image whose pictures were
// deleted and counts the pictures it gives back byte-identical.
//
//   ext_deep_bench [--size-mib N] [--pictures N] [--work DIR]
//
// The image (2 GiB and 300 pictures by default, 4 KiB blocks) is made by
// mke2fs -d from a tree of ImageMagick pictures (JPEG, progressive JPEG,
// PNG, GIF, BMP) and 20 text documents; then every picture is removed with
// debugfs's kill_file, which frees its inode and blocks and leaves the data.
// Ours: the engine's whole deep scan (the block scan with the shipped
// signature catalogue and the passes after it), then every carved file read
// back through the engine (not timed) and compared with the pictures.
// Peers, plain tools that read the same image: `dd` (bs=8M), the ceiling of
// any scan, and sleuthkit's `blkls`, which copies the free blocks out (to
// /dev/null) without looking at them. The bytes the scan reads are the
// process's read bytes (/proc/self/io rchar) during it. Each side runs three times and its
// best time counts; the page cache holds the image for all of them.
#include "bench/common/bench_tools.h"
#include "bench/common/carved_sink.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/ext/linux_file_sys.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool makeImage(const bench::PictureBenchSetup& setup, const QStringList& pictures, const QString& image)
{
    if (QFileInfo::exists(image))
        return true;
    const QString tree = setup.work + QStringLiteral("/tree");
    QDir(tree).removeRecursively();
    QDir().mkpath(tree + QStringLiteral("/Pictures"));
    QDir().mkpath(tree + QStringLiteral("/Documents"));
    QStringList names;
    for (const QString& p : pictures) {
        const QString name = QFileInfo(p).fileName();
        if (!QFile::copy(p, tree + QStringLiteral("/Pictures/") + name))
            return false;
        names << name;
    }
    for (const QString& d : bench::writeDocuments(tree + QStringLiteral("/Documents")))
        Q_UNUSED(d);
    const QString partial = image + QStringLiteral(".part");
    QFile::remove(partial);
    if (!bench::runTool(bench::toolPath(QStringLiteral("mke2fs")),
                        {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                         QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-E"), QStringLiteral("nodiscard"),
                         QStringLiteral("-d"), tree, partial, QStringLiteral("%1M").arg(setup.sizeMib)}))
        return false;
    // One debugfs run removes them all.
    const QString commands = setup.work + QStringLiteral("/kill.cmd");
    QFile f(commands);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& name : names)
        f.write(QStringLiteral("kill_file \"/Pictures/%1\"\n").arg(name).toUtf8());
    f.close();
    if (!bench::runTool(bench::toolPath(QStringLiteral("debugfs")), {QStringLiteral("-w"), QStringLiteral("-f"), commands, partial}))
        return false;
    QDir(tree).removeRecursively();
    return QFile::rename(partial, image);
}

struct DeepRun {
    double seconds = -1;
    std::uint64_t bytes = 0;   // read by the scan
    std::size_t entries = 0;
    int identical = 0;
    std::size_t carved = 0;
};

DeepRun deepScan(const QString& image, const std::vector<QByteArray>& wanted, bool readBack)
{
    GlobalApp& g = GlobalAppInstance();
    LinuxFileSys engine;
    bench::CarvedSink sink;
    engine.setSink(&sink);
    ExtSource source;
    source.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    engine.volume().AttachSource(source);
    g.scan.StopRequested = 0;
    g.scan.SignatureSearchEnabled = 1;
    DeepRun run;
    const std::uint64_t before = bench::processBytesRead();
    QElapsedTimer t;
    t.start();
    engine.Init();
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
    const QString image = setup.work + QStringLiteral("/ext4-deep.img");
    std::vector<QByteArray> wanted;
    const QStringList pictures = bench::PicturesOfSetup(setup, wanted);
    if (!makeImage(setup, pictures, image)) {
        std::fputs("ext-deep: the image could not be made (mke2fs, debugfs)\n", stderr);
        return 1;
    }
    GlobalAppInstance().store.ActiveSignatureList =
        std::make_shared<const std::vector<SignatureRecord>>(LoadSignatureFile(setup.catalogue).active);
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, image);
    platform::installBlockDeviceProvider(std::move(provider));

    const double dd = bench::bestOfThreeMs([&] {
        return bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                                     QStringLiteral("bs=8M")});
    }) / 1000.0;
    const double blkls = bench::bestOfThreeMs([&] {
        return bench::runTool(bench::toolPath(QStringLiteral("sh")),
                              {QStringLiteral("-c"), QStringLiteral("blkls \"$0\" >/dev/null"), image});
    }) / 1000.0;
    const double ours = bench::bestOfThreeMs([&] { return deepScan(image, wanted, false).seconds >= 0; }) / 1000.0;
    const DeepRun last = deepScan(image, wanted, true);
    const double mib = static_cast<double>(QFileInfo(image).size()) / (1024.0 * 1024.0);
    std::printf("ext-deep: %.0f MiB ext4 image (4 KiB blocks), %zu deleted pictures, 20 documents kept\n", mib,
                wanted.size());
    std::printf("dd          %8.2f s  %8.1f MiB/s\n", dd, mib / dd);
    std::printf("blkls       %8.2f s  %8.1f MiB/s\n", blkls, mib / blkls);
    std::printf("deep scan   %8.2f s  %8.1f MiB/s  (%zu entries, %zu carved, %d of %zu pictures byte-identical)\n", ours,
                mib / ours, last.entries, last.carved, last.identical, wanted.size());
    std::printf("ratio deep scan / dd %.2f, deep scan / blkls %.2f\n", ours / dd, ours / blkls);
    bench::printShareOfDd(ours, dd, static_cast<double>(last.bytes) / (mib * 1024.0 * 1024.0));
    bench::printPhotorecBeside(image, setup.work, mib, ours, wanted, last.identical);
    return 0;
}
