// exfat-quick: the exFAT quick scan against sleuthkit's `fls -r -p` on
// volumes with 10,000 and 100,000 files; prints the times (best of three,
// warm cache), the ratios (fls time / our time; above 1 is faster) and how
// each grows from the small volume to the large one.
//
//   bench_exfat_quick [WORKDIR]
//
// The images are made in WORKDIR (default: ./exfat-quick-work) on the first
// run with bench/exfat-quick/make_image.sh (root, exfat-fuse) and kept.
// Both sides print one line per entry with its path to /dev/null.
#include "bench/bench_process.h"
#include "engines/exfat/exfat_engine.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <unordered_map>

namespace {

constexpr int kRuns = 3;

double bestOf(const std::function<bool()>& f)
{
    return bench::bestOf(kRuns, f);
}

// Prints one line per entry with its path, as fls does.
class PrintingSink : public FoundEntrySink {
public:
    struct Entry {
        std::uint32_t parent;
        bool folder;
        QString name;
    };
    std::unordered_map<std::uint32_t, std::size_t> folders;
    std::vector<Entry> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        if (r.isFolder())
            folders.emplace(r.id, entries.size());
        entries.push_back({r.parentId, r.isFolder(), name});
    }
    std::size_t print(std::FILE* out) const
    {
        for (const Entry& e : entries) {
            QString path = e.name;
            for (std::uint32_t p = e.parent; p > 1;) {
                const auto it = folders.find(p);
                if (it == folders.end())
                    break;
                path.prepend(entries[it->second].name + u'/');
                p = entries[it->second].parent;
            }
            std::fprintf(out, "%c %s\n", e.folder ? 'd' : 'r', path.toUtf8().constData());
        }
        return entries.size();
    }
};

std::size_t quickScan(const QString& image)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, image);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    v.endSector = v.sectorCount - 1;
    v.fsCode = kFsExFat;
    node.volume = v;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);
    app.scan.RecoverAllTypes = 1;
    app.scan.StopRequested = 0;
    PrintingSink sink;
    std::size_t lines = 0;
    {
        CexFAT engine;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Init();
        engine.AttachSource(false);
        engine.QuickScan();
        std::FILE* out = std::fopen("/dev/null", "w");
        lines = sink.print(out);
        std::fclose(out);
    }
    app.drives.setCurrentDrive(nullptr, nullptr);
    platform::installBlockDeviceProvider(std::move(previous));
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir(app.arguments().value(1, QStringLiteral("exfat-quick-work"))).absolutePath();
    QDir().mkpath(dir);
    struct Size {
        int files;
        double ours = 0;
        double fls = 0;
        std::size_t lines = 0;
    };
    Size sizes[] = {{10000}, {100000}};
    for (Size& s : sizes) {
        const QString image = dir + QStringLiteral("/exfat-%1.img").arg(s.files);
        if (!QFileInfo::exists(image) &&
            !bench::runQuiet(QStringLiteral(QDR_BENCH_SOURCE_DIR "/make_image.sh"), {image, QString::number(s.files)}))
            return 1;
        s.ours = bestOf([&] { return (s.lines = quickScan(image)) > 0; });
        s.fls = bestOf([&] { return bench::runQuiet(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}); });
        if (s.ours <= 0 || s.fls <= 0)
            return 1;
        std::printf("%6d files (%zu entries)   ours %8.3f s   fls -r -p %8.3f s   ratio %.2fx\n", s.files, s.lines,
                    s.ours, s.fls, s.fls / s.ours);
    }
    std::printf("growth 10,000 -> 100,000 files: ours %.1fx, fls %.1fx (linear: 10x)\n", sizes[1].ours / sizes[0].ours,
                sizes[1].fls / sizes[0].fls);
    return 0;
}
