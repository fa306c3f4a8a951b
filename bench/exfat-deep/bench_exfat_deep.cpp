// exfat-deep: the exFAT deep scan of a 2 GiB volume against photorec (JPEG
// only, whole volume); prints both times (best of three, warm cache), the
// ratio (photorec time / our time; above 1 is faster) and how many of the
// pictures each recovers byte-identical.
//
//   bench_exfat_deep [WORKDIR]
//
// The image is made in WORKDIR (default: ./exfat-deep-work) on the first run
// with bench/exfat-deep/make_image.sh (root, exfat-fuse) and kept. Our side
// writes every carved file to WORKDIR/ours, photorec to WORKDIR/photorec.
#include "bench/bench_process.h"
#include "engines/exfat/exfat_engine.h"

#include "core/global_app.h"
#include "core/signature_file.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 3;
constexpr int kPictures = 60;

double bestOf(const QString& outDir, const std::function<bool()>& f)
{
    return bench::bestOf(kRuns, f, [&] {
        QDir(outDir).removeRecursively();
        QDir().mkpath(outDir);
    });
}

QByteArray hashOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Distinct pictures found byte-identical among the files under `dir`.
int identical(const QString& dir, const QSet<QByteArray>& originals, int* files)
{
    QSet<QByteArray> found;
    *files = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String(".txt")) || f.endsWith(QLatin1String(".log")))
            continue;
        ++*files;
        const QByteArray h = hashOf(f);
        if (originals.contains(h))
            found.insert(h);
    }
    return static_cast<int>(found.size());
}

class CarvedSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> files;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString&, int) override
    {
        if (!r.isFolder() && (r.flags & kEntryCarved))
            files.push_back(r);
    }
};

bool deepScan(const QString& image, const QString& outDir)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    v.endSector = v.sectorCount - 1;
    v.fsCode = kFsExFat;
    node.volume = v;
    app.drives.setCurrentDrive(list, &node);
    app.scan.RecoverAllTypes = 1;
    app.scan.StopRequested = 0;
    app.scan.SignatureSearchEnabled = 1;
    CarvedSink sink;
    CexFAT engine;
    engine.setSink(&sink);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    engine.DeepScan();
    int n = 0;
    for (FoundEntryRecord& r : sink.files) {
        QFile out(outDir + QStringLiteral("/f%1.jpg").arg(n++));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        engine.StreamFoundFile(r, [&](const std::uint8_t* p, std::size_t bytes) {
            return out.write(reinterpret_cast<const char*>(p), static_cast<qint64>(bytes)) == static_cast<qint64>(bytes);
        });
    }
    app.drives.setCurrentDrive(nullptr, nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir(app.arguments().value(1, QStringLiteral("exfat-deep-work"))).absolutePath();
    QDir().mkpath(dir);
    const QString image = dir + QStringLiteral("/exfat-2g.img");
    const QString pics = dir + QStringLiteral("/pictures");
    if (!QFileInfo::exists(image) &&
        !bench::runQuiet(QStringLiteral(QDR_BENCH_SOURCE_DIR "/make_image.sh"), {image, pics, QString::number(kPictures)}))
        return 1;
    QSet<QByteArray> originals;
    for (const QFileInfo& f : QDir(pics).entryInfoList(QDir::Files))
        originals.insert(hashOf(f.filePath()));

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    GlobalAppInstance().store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(
        LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);

    const QString oursDir = dir + QStringLiteral("/ours");
    const QString photorecDir = dir + QStringLiteral("/photorec");
    const double ours = bestOf(oursDir, [&] { return deepScan(image, oursDir); });
    const double photorec = bestOf(photorecDir, [&] {
        return bench::runQuiet(QStringLiteral("photorec"), {QStringLiteral("/log"), QStringLiteral("/d"), photorecDir + QStringLiteral("/recup"),
                                                QStringLiteral("/cmd"), image,
                                                QStringLiteral("fileopt,everything,disable,jpg,enable,wholespace,search")});
    });
    if (ours <= 0 || photorec <= 0)
        return 1;
    int oursFiles = 0;
    int photorecFiles = 0;
    const int oursSame = identical(oursDir, originals, &oursFiles);
    const int photorecSame = identical(photorecDir, originals, &photorecFiles);
    std::printf("2 GiB exFAT volume, %d pictures (%d deleted)\n", static_cast<int>(originals.size()), kPictures / 2);
    std::printf("%-10s %9s %8s %16s\n", "tool", "seconds", "files", "byte-identical");
    std::printf("%-10s %9.2f %8d %16d\n", "ours", ours, oursFiles, oursSame);
    std::printf("%-10s %9.2f %8d %16d\n", "photorec", photorec, photorecFiles, photorecSame);
    std::printf("ratio (photorec / ours): %.2fx\n", photorec / ours);
    return 0;
}
