// Extracts one large fragmented file of a FAT32 and of an exFAT image
// through the preview readers (a new file in a temporary folder, as a
// preview makes it) and the same file with sleuthkit's icat into a file of
// the same folder; prints both times (best of three, warm cache) and the
// ratio per image. The data of both must be identical.
//
// Usage: bench_extract OUTDIR-OF-make_images.sh [FILE]   (FILE defaults to
// big.bin in the root)
#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/fat/dos_partition.h"
#include "platform/block_device_providers.h"
#include "preview/preview_readers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Keeps the first live file reported under the wanted name. Deleted entries and folders are passed
// over, and once have is set, later entries of the same name change nothing.
class FindSink : public FoundEntrySink {
public:
    QString wanted;
    FoundEntryRecord found;
    bool have = false;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        if (!have && name == wanted && !r.isDeleted() && !r.isFolder()) {
            found = r;
            have = true;
        }
    }
};

// Finds the address icat needs in the listing of fls. A line "r/r 5:", tab, "big.bin" splits at
// the tab; the last word of the first part is "5:", and dropping its colon leaves "5". Entries
// marked with an asterisk are deleted and are skipped. Without -r, fls lists the root folder only,
// so a file in a subfolder gives an empty string.
QString flsAddress(const QString& image, const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {image});
    p.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 2 && f[1] == name && !f[0].contains(QLatin1Char('*')))
            return f[0].section(QLatin1Char(' '), -1).chopped(1);
    }
    return {};
}

// Presents the whole image as one volume that starts at its first byte. Sizes are in 512-byte
// sectors and endSector is inclusive, so a 1 MiB image has 2048 sectors and ends at 2047.
void selectImage(const QString& image, std::uint8_t fsCode)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    v.endSector = v.sectorCount - 1;
    v.fsCode = fsCode;
    node.volume = v;
    node.imagePath = image;
    // The node lives inside the list, so the two are handed over together.
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
    GlobalAppInstance().scan.RecoverAllTypes = 1;
}

// Times the reader and icat on one image; false when the data differ.
bool benchImage(const char* label, ScanEngine& engine, const QString& image, const QString& name)
{
    FindSink sink;
    sink.wanted = name;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.Init();
    engine.AttachSource(true);
    engine.QuickScan();
    if (!sink.have) {
        std::fprintf(stderr, "%s: %s not found\n", label, qPrintable(name));
        return false;
    }
    // The unit lookup gets a copy, so the record used in the timed rounds stays as the scan
    // delivered it.
    FoundEntryRecord probe = sink.found;
    const FileUnits units = engine.GetFileUnits(probe, false);
    const QString address = flsAddress(image, name);
    if (address.isEmpty()) {
        std::fprintf(stderr, "%s: fls does not list the file\n", label);
        return false;
    }
    // Both programs write here, so they share one file system. The folder and its files go away
    // when the function returns.
    QTemporaryDir out;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    hooks.folder = out.path();
    qint64 ours = -1;
    qint64 theirs = -1;
    QString ourFile;
    const QString icatFile = out.filePath(QStringLiteral("icat.out"));
    for (int round = 0; round < 3; ++round) {
        // Deleting the previous result before the timer starts keeps that cost out of the
        // measurement and leaves only the last copy for the comparison.
        if (!ourFile.isEmpty())
            QFile::remove(ourFile);
        QElapsedTimer t;
        t.start();
        const preview::EntryCopy entry{sink.found, name};
        const preview::Extraction x = preview::ExtractFoundFile(engine, entry, sink.found.size, counter, hooks);
        const qint64 ms = t.elapsed();
        if (!x.complete) {
            std::fprintf(stderr, "%s: reader incomplete\n", label);
            return false;
        }
        ourFile = x.path;
        // A negative value means no round has been timed yet. Rounds of 120, 95 and 101 ms leave
        // 120, 95 and 95.
        ours = ours < 0 ? ms : std::min(ours, ms);

        QFile::remove(icatFile);
        QProcess icat;
        icat.setStandardOutputFile(icatFile);
        // The clock starts before the process does, so icat's time includes its start-up.
        t.restart();
        icat.start(QStringLiteral("icat"), {image, address});
        icat.waitForFinished(-1);
        const qint64 ms2 = t.elapsed();
        theirs = theirs < 0 ? ms2 : std::min(theirs, ms2);
    }
    // The files of the last round are still in the folder, and hashing them falls outside both
    // timings.
    const bool same = bench::fileSha1(ourFile) == bench::fileSha1(icatFile);
    std::printf("%s: %s, %llu bytes, %zu runs of %u-sector units\n", label, qPrintable(name),
                static_cast<unsigned long long>(sink.found.size), units.runs.size(), units.sectorsPerUnit);
    std::printf("  preview reader:       %lld ms\n", static_cast<long long>(ours));
    std::printf("  icat:                 %lld ms\n", static_cast<long long>(theirs));
    // Our time is on top here, so lower is better: 150 ms against 100 ms prints 1.50. A peer time
    // of 0 ms prints 0.00 instead of dividing by zero.
    std::printf("  ratio reader / icat:  %.2f (aim: 1.5 or less)\n",
                theirs > 0 ? static_cast<double>(ours) / theirs : 0.0);
    std::printf("  data identical:       %s\n", same ? "yes" : "NO");
    // The engine belongs to the caller and outlives the local sink, so its pointer is cleared
    // here.
    engine.setSink(nullptr);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: bench_extract IMAGE-FOLDER [FILE]\n", stderr);
        return 2;
    }
    const QString folder = QFileInfo(args[1]).absoluteFilePath();
    const QString name = args.size() > 2 ? args[2] : QStringLiteral("big.bin");
    platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());

    bool ok = true;
    const QString fatImage = folder + QStringLiteral("/fat32.img");
    // A missing image is skipped and does not affect the exit code.
    if (QFileInfo::exists(fatImage)) {
        selectImage(fatImage, kFsFat32);
        CDosPartition fat;
        ok = benchImage("FAT32", fat, fatImage, name) && ok;
    }
    const QString exImage = folder + QStringLiteral("/exfat.img");
    if (QFileInfo::exists(exImage)) {
        selectImage(exImage, kFsExFat);
        CexFAT exfat;
        // The call stands left of && so that exFAT is still measured after a FAT32 failure, while
        // the earlier false is kept.
        ok = benchImage("exFAT", exfat, exImage, name) && ok;
    } else {
        std::puts("exFAT: no exfat.img in the folder");
    }
    return ok ? 0 : 1;
}
