// ext-save: times a saving pass of every file of an ext4 image made by
// mke2fs -d (50,000 files of 1 to 8 KiB in 500 folders, plus a few large
// ones) through the saving thread, against `debugfs -R "rdump / OUT"` and
// sleuthkit's `tsk_recover -a`, and prints the times and the ratios (peer
// time / our time; above 1 is faster).
//
//   ext_save_bench [WORKDIR [OUTDIR [FILES]]]
//
// The tree and the image are made in WORKDIR (default ./ext-save-work) on
// the first run and kept. Output goes below OUTDIR (default
// /dev/shm/ext-save-bench), which must lie on another file system than the
// image (the saving thread refuses a destination on its source), and is
// removed after each run. Each measurement is the best of three runs from
// a warm page cache.
#include "bench/common/bench_tools.h"
#include "bench/common/saving_pass.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device_providers.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kFolders = 500;

bool makeImage(const QString& work, int files, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("ext4-save-%1.img").arg(files));
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree-%1").arg(files));
    QDir(tree).removeRecursively();
    QRandomGenerator random(20261215);
    qint64 bytes = 0;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = tree + QStringLiteral("/folder%1").arg(f);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < files / kFolders; ++i) {
            QByteArray data(1024 + static_cast<int>(random.bounded(7 * 1024)), Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
            QFile out(folder + QStringLiteral("/file%1.bin").arg(i));
            if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
                return false;
            bytes += data.size();
        }
    }
    for (int i = 0; i < 4; ++i) {
        QByteArray data(16 << 20, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        QFile out(tree + QStringLiteral("/large%1.bin").arg(i));
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
            return false;
        bytes += data.size();
    }
    const qint64 mib = 64 + bytes / (1 << 20) * 3 / 2 + static_cast<qint64>(files) * 8 / 1024;
    const bool made = bench::runTool(bench::toolPath(QStringLiteral("mke2fs")),
                                     {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                      QStringLiteral("-N"), QString::number(files + 2000), QStringLiteral("-d"), tree,
                                      image, QStringLiteral("%1M").arg(mib)});
    QDir(tree).removeRecursively();
    return made;
}

// The image as the current volume, scanned into the found-entry store.
bool scanIntoStore(const QString& image, LinuxFileSys& engine)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, QFileInfo(image).absoluteFilePath());
    platform::installBlockDeviceProvider(std::move(provider));
    const engines::EngineRow* row = engines::rowForFamily(kFamilyExt);
    if (!row)
        return false;
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(std::uint8_t{kVolume}, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    volume.endSector = volume.sectorCount - 1;
    volume.fsCode = row->fsCodes.front();
    volume.fsFamily = row->family;
    node.volume = volume;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);
    app.scan.RecoverAllTypes = 1;
    engine.setSink(FoundEntryStore::of(app).get());
    engine.setSwitchNoticeDelay(0);
    app.scan.StopRequested = 0;
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        engine.Init();
        engine.AttachSource(false);
        engine.QuickScan();
    }));
    QObject::connect(worker.get(), &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    worker->start();
    QCoreApplication::exec();
    worker->wait();
    if (row->use)
        row->use(&engine);
    return !app.scan.StopRequested;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString work = QFileInfo(args.size() > 1 ? args[1] : QStringLiteral("ext-save-work")).absoluteFilePath();
    const QString outRoot = args.size() > 2 ? args[2] : QStringLiteral("/dev/shm/ext-save-bench");
    const int files = args.size() > 3 ? args[3].toInt() : 50000;
    if (files < kFolders) {
        std::fprintf(stderr, "ext-save: at least %d files\n", kFolders);
        return 1;
    }
    QDir().mkpath(work);
    QString image;
    if (!makeImage(work, files, image)) {
        std::fputs("ext-save: the image could not be made\n", stderr);
        return 1;
    }
    LinuxFileSys engine;
    if (!scanIntoStore(image, engine)) {
        std::fputs("ext-save: the quick scan did not finish\n", stderr);
        return 1;
    }
    const QString out = outRoot + QStringLiteral("/out");
    std::uint32_t saved = 0;
    const double ours = bench::bestOfThreeInto(out, [&] { return bench::timeSavingPass(out, "ext-save", saved); });
    const double rdump = bench::bestOfThreeInto(out, [&] {
        return bench::timeTool(bench::toolPath(QStringLiteral("debugfs")), {QStringLiteral("-R"), QStringLiteral("rdump / %1").arg(out), image});
    });
    const double tsk = bench::bestOfThreeInto(out, [&] {
        return bench::timeTool(bench::toolPath(QStringLiteral("tsk_recover")), {QStringLiteral("-a"), image, out});
    });
    QDir(outRoot).removeRecursively();
    if (ours < 0) {
        std::fputs("ext-save: the saving pass failed\n", stderr);
        return 1;
    }
    std::printf("%d files (+4 of 16 MiB): saving pass %.3f s (%u saved)\n", files, ours, saved);
    auto ratio = [&](const char* name, double peer) {
        if (peer < 0)
            std::printf("  %-22s failed or missing\n", name);
        else
            std::printf("  %-22s %.3f s, ratio peer / ours %.2f (aim: above 1)\n", name, peer, peer / ours);
    };
    ratio("debugfs rdump", rdump);
    ratio("tsk_recover -a", tsk);
    return 0;
}
