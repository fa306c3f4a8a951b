/*
 * Turns a disc image into an emulated drive, runs the data-disc scan over it and prints one line
 * per item from a recording sink. The drive list and the active drive are handed over through
 * process-wide state, so that state is set before a scanner runs and cleared at the end.
 * Extraction reads files back through the scanner that found them. Recovery runs a second scan
 * with another scanner into the found-entry store and passes that scanner on for saving.
 */
#include "tests/tools/optical_mode.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/unreadable_ranges.h"
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/optical_recorder.h"
#include "engines/registry/engine_table.h"
#include "platform/emulated_mmc_device.h"
#include "found/found_entry_store.h"
#include "tests/tools/recover_mode.h"
#include "tests/tools/scan_mode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

namespace scanprobe {

int opticalMode(const QStringList& args, std::FILE* out)
{
    QString extractDir, image;
    RecoverOptions recover;
    // The disc's 2,048-byte sectors that hold a failing 512-byte sector.
    std::set<std::uint32_t> failing;
    bool listUnreadable = false;
    bool progress = false;
    for (int i = 0; i < args.size(); ++i) {
        // An option that needs a value but comes last fails this length test, drops through the
        // chain and returns 2, because the image branch refuses names that begin with "--".
        if (args[i] == QLatin1String("--extract") && i + 1 < args.size())
            extractDir = args[++i];
        else if (args[i] == QLatin1String("--progress"))
            progress = true;
        else if (args[i] == QLatin1String("--unreadable"))
            listUnreadable = true;
        else if (args[i] == QLatin1String("--fail-sectors") && i + 1 < args.size()) {
            // FIRST or FIRST+COUNT, in 512-byte sectors as the scan mode
            // takes them and as the unreadable ranges are printed.
            std::uint64_t first = 0, count = 0;
            // A count of zero is already refused by the parser, so first + count - 1 cannot go
            // below first. The limits on first and count keep the sum far from 64-bit overflow,
            // and also bound the loop below and the cast to 32 bits.
            if (!parseSectorRange(args[++i], &first, &count) || count > (1u << 24) || first / 4 > 0xFFFFFFFFu ||
                (first + count - 1) / 4 > 0xFFFFFFFFu)
                return 2;
            // Four 512-byte sectors make one disc sector, and a partly covered disc sector fails
            // whole: 5+4 means sectors 5 to 8, so disc sectors 1 and 2 are inserted. Overlapping
            // ranges merge in the set.
            for (std::uint64_t s = first / 4; s <= (first + count - 1) / 4; ++s)
                failing.insert(static_cast<std::uint32_t>(s));
        }
        else if (args[i] == QLatin1String("--recover") && i + 1 < args.size())
            recover.destination = args[++i];
        else if (args[i] == QLatin1String("--zip-all"))
            recover.zipAll = true;
        else if (args[i] == QLatin1String("--zip-each"))
            recover.zipEach = true;
        else if (image.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            image = args[i];
        else
            return 2;
    }
    if (image.isEmpty() || (recover.zipAll && recover.zipEach) ||
        ((recover.zipAll || recover.zipEach) && recover.destination.isEmpty()))
        return 2;
    // A disc image file, or a disc image attached to a loop device.
    if (!QFileInfo::exists(image) || QFileInfo(image).isDir()) {
        std::fprintf(stderr, "scanprobe: cannot open %s\n", qPrintable(image));
        return 1;
    }
    opticalDriveSource() = emulatedOpticalDriveSource({QFileInfo(image).absoluteFilePath()});
    // This must follow the assignment of the whole source above, which would otherwise replace the
    // hook. The lambda holds its own copy of the set, and a drive of another type is returned
    // unchanged.
    if (!failing.empty())
        opticalDriveSource().open = [failing](const QString& path) {
            std::unique_ptr<platform::MmcDevice> drive = emulatedDiscDrive(path);
            if (auto* emulated = dynamic_cast<platform::EmulatedMmcDevice*>(drive.get()))
                emulated->disc().failedSectors = failing;
            return drive;
        };
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (info.drives.empty()) {
        std::fprintf(stderr, "scanprobe: no emulated drive for %s\n", qPrintable(image));
        return 1;
    }
    // The list in info owns the node; this is a plain pointer into it, so info.drives must stay as
    // it is while scanners run.
    info.CurrentNode = info.drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    // The application now points at a local object. The returns above happen before this, and the
    // end of the function resets the pointer before info is destroyed.
    app.drives.OpticalDriveInfo = &info;
    app.drives.OpticalSource = 1;
    app.scan.StopRequested = 0;

    opticaltest::OpticalRecorder sink;
    CDFilesys scanner;
    scanner.setSink(&sink);
    scanner.SelectCurrentDrive(0);
    // The progress figures as the scan mode prints them.
    if (progress)
        printProgress(scanner, [&sink] { return sink.items.size(); });
    UnreadableRanges unreadable;
    {
        // The scope closes before extraction starts, so the ranges printed later are those of this
        // scan and not of the read-back.
        const UnreadableRangeScope scope(&unreadable);
        scanner.SearchCriticalInformation();
        scanner.EndPhaseFigure();
    }

    const std::vector<QString> paths = sink.paths();
    int rc = 0;
    for (std::size_t i = 0; i < sink.items.size(); ++i) {
        const auto& item = sink.items[i];
        // Paths are matched to items by index, so both lists must keep the same order and length.
        const QString& path = paths[i];
        const QString line = QStringLiteral("%1\t0\t%2\t%3\t%4\t%5 %6\n")
                                 .arg(QLatin1Char(item.record.isFolder() ? 'D' : 'F'))
                                 .arg(item.record.size)
                                 .arg(path)
                                 .arg((item.record.flags & kEntryPartlyUnreadable) ? 1 : 0)
                                 .arg(std::uint32_t(item.record.modifyTime & 0xFFFFFFFFu), 6, 10, QLatin1Char('0'))
                                 .arg(std::uint32_t(item.record.modifyTime >> 32));
        std::fputs(line.toUtf8().constData(), out);
        if (extractDir.isEmpty() || item.record.isFolder())
            continue;
        const QString target = QDir(extractDir).filePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        // NewOnly refuses an existing file, so a second item with the same path is reported and
        // skipped instead of overwriting the first.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            std::fprintf(stderr, "scanprobe: cannot create %s\n", qPrintable(target));
            rc = 1;
            continue;
        }
        FoundEntryRecord entry = item.record;
        bool writeFailed = false;
        const FileDataStatus st = scanner.StreamFoundFile(entry, [&](const std::uint8_t* data, std::size_t n) {
            writeFailed = file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(n)) != qint64(n);
            return !writeFailed;
        });
        // An incomplete read and a short write give the same message and result 1, and the loop
        // still goes on to the next item.
        if (!st.complete() || writeFailed) {
            std::fprintf(stderr, "scanprobe: %s: data not read completely\n", qPrintable(path));
            rc = 1;
        }
    }
    if (listUnreadable || !failing.empty())
        printUnreadableRanges(unreadable, out);
    std::fflush(out);
    if (!recover.destination.isEmpty()) {
        // A scan of its own into the found-entry store, saved by the saving
        // thread through this scanner.
        CDFilesys saved;
        // The sink is set before the scan so that its entries land in the same store that
        // recoverFound later walks.
        saved.setSink(FoundEntryStore::of(app).get());
        saved.Init();
        saved.SelectCurrentDrive(0);
        saved.SearchCriticalInformation();
        if (const engines::EngineRow* row = engines::rowForOpticalSource()) {
            if (recoverFound(*row, saved, recover, out) != 0)
                rc = 1;
        } else {
            rc = 1;
        }
    }
    app.drives.OpticalDriveInfo = nullptr;
    app.drives.OpticalSource = 0;
    return rc;
}

} // namespace scanprobe
