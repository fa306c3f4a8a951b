// carve-save: the rate at which a carved file is saved, against dd.
//
// A FAT32 image of 320 MiB (mkfs.fat, 4 KiB clusters) gets a WAV file of
// 256 MiB written into its free clusters, without a directory entry; the
// deep scan carves it. The saving thread then saves that one carved file
// into a folder beside the image, and `dd` copies the same bytes from the
// same image into the same folder. Both from a warm page cache, best of
// three; the saved copy is compared with what dd wrote.
//
//   carve_save_bench [WORKDIR]    (default ./carve-save-work)
//
// Prints both rates and the ratio ours / dd (aim: at least 0.5).
#include "bench/common/bench_tools.h"
#include "bench/common/fat_image_volume.h"
#include "bench/common/saving_pass.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device_providers.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

namespace {

constexpr qint64 kImageBytes = 320ll << 20;
constexpr qint64 kCarvedBytes = 256ll << 20;

quint32 le(const QByteArray& b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<quint8>(b[at + i]);
    return v;
}

// The image with the WAV file at the start of its data area's cluster 16;
// returns the byte offset of the WAV file, -1 on failure.
qint64 makeImage(const QString& image)
{
    const QString offsetFile = image + QStringLiteral(".offset");
    if (QFileInfo::exists(image) && QFileInfo::exists(offsetFile)) {
        QFile f(offsetFile);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed().toLongLong();
    }
    QFile::remove(image);
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(kImageBytes))
            return -1;
    }
    if (!bench::runTool(bench::toolPath(QStringLiteral("mkfs.fat")),
                        {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("8"), image}))
        return -1;
    QFile f(image);
    if (!f.open(QIODevice::ReadWrite))
        return -1;
    const QByteArray boot = f.read(512);
    const qint64 sectorBytes = le(boot, 11, 2);
    const qint64 perCluster = le(boot, 13, 1);
    const qint64 reserved = le(boot, 14, 2);
    const qint64 fats = le(boot, 16, 1);
    const qint64 perFat = le(boot, 36, 4);
    // Cluster 2 starts the data area; cluster 16 lies well past the root
    // folder's one cluster.
    const qint64 offset = (reserved + fats * perFat) * sectorBytes + (16 - 2) * perCluster * sectorBytes;
    QByteArray header(44, '\0');
    auto put32 = [&header](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<char>(v >> (8 * i));
    };
    auto put16 = [&header](int at, quint16 v) {
        header[at] = static_cast<char>(v);
        header[at + 1] = static_cast<char>(v >> 8);
    };
    header.replace(0, 4, "RIFF");
    put32(4, static_cast<quint32>(kCarvedBytes - 8));
    header.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);                 // PCM
    put16(22, 2);                 // stereo
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    header.replace(36, 4, "data");
    put32(40, static_cast<quint32>(kCarvedBytes - 44));
    if (!f.seek(offset) || f.write(header) != header.size())
        return -1;
    QRandomGenerator random(20261216);
    QByteArray block(8 << 20, Qt::Uninitialized);
    for (qint64 done = header.size(); done < kCarvedBytes;) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const qint64 n = std::min<qint64>(block.size(), kCarvedBytes - done);
        if (f.write(block.constData(), n) != n)
            return -1;
        done += n;
    }
    f.close();
    QFile o(offsetFile);
    if (!o.open(QIODevice::WriteOnly) || o.write(QByteArray::number(offset)) <= 0)
        return -1;
    return offset;
}

// The one file below `dir`.
QString onlyFile(const QString& dir)
{
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString work = QDir(app.arguments().value(1, QStringLiteral("carve-save-work"))).absolutePath();
    QDir().mkpath(work);
    const QString image = work + QStringLiteral("/carved-wav-fat32.img");
    const qint64 offset = makeImage(image);
    if (offset < 0) {
        std::fputs("carve-save: the image could not be made\n", stderr);
        return 1;
    }
    bench::warmUp(image);

    GlobalApp& g = GlobalAppInstance();
    bench::selectFatImageVolume(image, QStringLiteral(QDR_SIGNATURE_FILE));
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(g);
    CDosPartition engine;
    engine.setSink(store.get());
    engine.setSwitchNoticeDelay(0);
    engine.Reset();
    engine.AttachSource(false);
    g.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    store->flushPending();
    store->takeTreeBatches();
    if (const engines::EngineRow* row = engines::rowForFamily(kFamilyFat); row && row->use)
        row->use(&engine);
    g.pages.FatScanner.set(&engine);

    const auto carved = [](const FoundEntryRecord& r) {
        return (r.flags & kEntryCarved) && r.size == static_cast<std::uint64_t>(kCarvedBytes);
    };
    int found = 0;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle*) { found += carved(r) ? 1 : 0; });
    if (found != 1) {
        std::fprintf(stderr, "carve-save: the deep scan carved %d files of 256 MiB (1 expected)\n", found);
        return 1;
    }

    const QString ddOut = work + QStringLiteral("/dd-out");
    const QString ddFile = ddOut + QStringLiteral("/carved.wav");
    // The carved file's bytes, in runs of a megabyte as the saver reads.
    const QStringList ddCopy = {QStringLiteral("if=") + image,
                                QStringLiteral("of=") + ddFile,
                                QStringLiteral("bs=1M"),
                                QStringLiteral("iflag=skip_bytes,count_bytes"),
                                QStringLiteral("skip=%1").arg(offset),
                                QStringLiteral("count=%1").arg(kCarvedBytes),
                                QStringLiteral("status=none")};
    const double dd = bench::bestOfThreeInto(ddOut, [&] { return bench::timeTool(QStringLiteral("dd"), ddCopy); });
    // One more copy to compare the saved file with.
    QDir().mkpath(ddOut);
    bench::runTool(QStringLiteral("dd"), ddCopy);
    const QByteArray expected = bench::fileSha1(ddFile);
    QDir(ddOut).removeRecursively();

    const QString out = work + QStringLiteral("/saved-out");
    std::uint32_t saved = 0;
    bool identical = false;
    const double ours = bench::bestOfThreeInto(out, [&] {
        const double s = bench::timeSavingPass(out, "carve-save", saved, carved);
        identical = bench::fileSha1(onlyFile(out)) == expected;
        return s;
    });
    if (ours < 0 || saved != 1) {
        std::fputs("carve-save: the saving pass failed\n", stderr);
        return 1;
    }
    const double mib = kCarvedBytes / 1048576.0;
    std::printf("carve-save: one carved WAV file of 256 MiB from a FAT32 image, saved beside the image\n");
    std::printf("  ours  %.3f s  %.1f MiB/s  (%s)\n", ours, mib / ours,
                identical ? "byte-identical to dd's copy" : "DIFFERS from dd's copy");
    std::printf("  dd    %.3f s  %.1f MiB/s\n", dd, dd > 0 ? mib / dd : 0.0);
    std::printf("  ratio ours / dd (rate) %.2f (aim: at least 0.5)\n", dd > 0 ? dd / ours : 0.0);
    return identical ? 0 : 1;
}
