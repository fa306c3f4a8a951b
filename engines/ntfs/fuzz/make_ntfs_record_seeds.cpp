// Writes fuzzing seeds from an NTFS image: each FILE record of its MFT,
// followed by the raw clusters of a compressed file's first unit where the
// record is one, so the seeds reach the record library, the run lists and
// LZNT1 with real data.
//   make_ntfs_record_seeds [--packed] IMAGE OUTDIR
// --packed: IMAGE is stored in qCompress form (the committed fixtures).
#include "engines/ntfs/ntfs_engine.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

// Stands in for the application around the engine: it binds the image as volume slot 0, publishes
// a one-volume drive list as the current drive, and only then attaches the engine and loads the
// boot sector and the $MFT runs. The record walk after that needs all of these in place. Exit code
// 2 means wrong arguments, 1 an unusable image or no seed written.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool packed = !args.isEmpty() && args.first() == QLatin1String("--packed");
    if (packed)
        args.removeFirst();
    if (args.size() != 2) {
        std::fputs("usage: make_ntfs_record_seeds [--packed] IMAGE OUTDIR\n", stderr);
        return 2;
    }
    // Lives until main returns, so the unpacked image stays on disk while the engine reads it.
    QTemporaryDir scratch;
    if (packed) {
        QFile in(args[0]);
        const QString plain = scratch.filePath(QFileInfo(args[0]).completeBaseName());
        QFile out(plain);
        // qUncompress gives an empty array for bad data, so a write of 0 bytes counts as failure
        // too.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(qUncompress(in.readAll())) <= 0) {
            std::fprintf(stderr, "make_ntfs_record_seeds: cannot unpack %s\n", qPrintable(args[0]));
            return 1;
        }
        args[0] = plain;
    }
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, args[0]);
    platform::installBlockDeviceProvider(std::move(provider));
    // Whole sectors only: 1,048,676 bytes give 2048 sectors, with 2047 as the last.
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFile(args[0]).size()) / 512;
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = sectors;
    v.endSector = sectors ? sectors - 1 : 0;
    v.fsCode = kFsNtfs;
    node.volume = v;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);

    NTFileSys engine;
    engine.AttachSource(false);
    if (!engine.ReadBootSector() || !engine.LoadMftRunList()) {
        std::fprintf(stderr, "make_ntfs_record_seeds: %s is not a readable NTFS volume\n", qPrintable(args[0]));
        return 1;
    }
    QDir().mkpath(args[1]);
    const QString prefix = QFileInfo(args[0]).baseName();
    int written = 0;
    engine.ForEachMftRecord([&](std::uint32_t number, std::uint8_t* rec) {
        if (!ntfs::IsFileRecord(rec))
            return true;
        // The record fuzzer splits its input at byte 1024, so clusters appended here reach its
        // LZNT1 decoder.
        QByteArray seed(reinterpret_cast<const char*>(rec), 1024);
        FoundEntryRecord entry;
        entry.id = number;
        entry.attributes = kAttrFile;
        const FileRunList runs = engine.GetFileRunList(entry);
        if (runs.compressed() && !runs.runs.empty() && !runs.runs.front().sparse()) {
            // At most 16 clusters of the first extent are taken: with 8 sectors per cluster, an
            // extent of 5 gives 5 * 8 * 512 = 20480 bytes, and one of 40 gives 65536.
            const ClusterExtent first = resolveExtents(runs.runs).front();
            QByteArray unit(static_cast<qsizetype>(std::min<std::uint32_t>(first.length, 16)) *
                                engine.sectorsPerCluster() * 512,
                            '\0');
            engine.ReadSectors(first.lcn * engine.sectorsPerCluster(), unit.data(), static_cast<std::uint32_t>(unit.size()));
            seed += unit;
        }
        QFile out(QDir(args[1]).filePath(QStringLiteral("%1-%2.seed").arg(prefix).arg(number)));
        // A seed cut short by a failed write is not counted.
        if (out.open(QIODevice::WriteOnly) && out.write(seed) == seed.size())
            ++written;
        return true;
    });
    std::printf("%d seeds\n", written);
    return written > 0 ? 0 : 1;
}
