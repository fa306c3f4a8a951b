// What the exFAT damage tests share: a scan with failing sectors (quick or
// deep), and the check of a damaged scan's listing against the live files
// the volume holds.
#pragma once

#include "engines/exfat/tests/exfat_test_support.h"

#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>
#include <map>
#include <vector>

namespace exfattest {

// A quick scan (or with `deep`, a deep scan) of `image` with `bad` sectors
// failing, with the ranges it met; `onRead`, when given, is told the byte
// range of every read of the source while the scan runs. The sectors go on failing, for reading
// back what was listed, until the next scan.
struct BadSectorScan {
    ImageVolumes volumes;
    CexFAT engine;
    RecordingSink sink;
    UnreadableRanges ranges;

    BadSectorScan(const QString& image, const std::vector<std::uint64_t>& bad, bool deep,
                  std::function<void(std::uint64_t offset, std::uint64_t bytes)> onRead = {})
    {
        test_support::installFailingSource();
        test_support::failingReads() = {};
        test_support::failingReads().onReadRange = std::move(onRead);
        for (std::uint64_t s : bad)
            test_support::failingReads().failSectors(s);
        ScanState& scan = GlobalAppInstance().scan;
        scan.StopRequested = 0;
        scan.RecoverAllTypes = 1;
        volumes.attach(engine, image);
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        {
            const UnreadableRangeScope scope(&ranges);
            if (deep)
                engine.DeepScan();
            else
                engine.QuickScan();
        }
        engine.setSink(nullptr);
        test_support::failingReads().onReadRange = nullptr;
    }
};

// What a scan of a damaged source lists and reads back, against the files
// the volume holds.
struct DamagedScan {
    std::map<QString, FoundEntryRecord> paths;
    std::map<QString, int> repeats;
    std::vector<UnreadableRange> ranges;
    std::uint8_t rootFlags = 0;
    // Live files listed unflagged whose data reads back whole and
    // byte-identical; live files that are not (flagged, or missing under a
    // flagged folder).
    int intact = 0;
    int affected = 0;
};

// The entry of `path` in a listing: at its own path, or (a deep scan's
// folder whose entry was lost) below a folder of "Lost Folders".
inline const FoundEntryRecord* findListed(const std::map<QString, FoundEntryRecord>& paths, const QString& path)
{
    if (const auto it = paths.find(path); it != paths.end())
        return &it->second;
    for (const auto& [at, r] : paths) {
        const QString rest = at.section(u'/', 2);
        if (at.startsWith(QLatin1String("Lost Folders/")) && !rest.isEmpty() &&
            (path == rest || path.endsWith(u'/' + rest)))
            return &r;
    }
    return nullptr;
}

// Scans `image` (quick or deep) with `bad` sectors failing and checks every
// live file of `live`: listed unflagged and read back byte-identical and
// whole, or else flagged itself, or missing with the nearest listed folder
// above it flagged. Nothing is listed twice. `onRead` as for BadSectorScan.
inline DamagedScan scanDamaged(const QString& image, const QString& live, const std::vector<std::uint64_t>& bad, bool deep,
                               std::function<void(std::uint64_t offset, std::uint64_t bytes)> onRead = {})
{
    DamagedScan result;
    BadSectorScan scanned(image, bad, deep, std::move(onRead));
    CexFAT& engine = scanned.engine;
    result.paths = scanned.sink.paths(&result.repeats);
    result.ranges = scanned.ranges.ranges();
    result.rootFlags = scanned.sink.rootFlags;
    for (const auto& [path, n] : result.repeats)
        ADD_FAILURE() << "listed twice: " << path.toStdString();

    QDirIterator it(live, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString path = QDir(live).relativeFilePath(file);
        SCOPED_TRACE(path.toStdString());
        if (const FoundEntryRecord* listed = findListed(result.paths, path)) {
            EXPECT_EQ(listed->size, static_cast<std::uint64_t>(QFileInfo(file).size()));
            FileDataStatus status;
            const QByteArray back = streamed(engine, *listed, &status);
            const bool flagged = (listed->flags & kEntryPartlyUnreadable) != 0;
            if (!flagged) {
                EXPECT_TRUE(status.complete());
                EXPECT_EQ(back, testutil::readFile(file));
            }
            if (!flagged && status.complete() && back == testutil::readFile(file))
                ++result.intact;
            else
                ++result.affected;
            continue;
        }
        ++result.affected;
        // Missing: the nearest folder above it that is listed says so.
        QString folder = path.section(u'/', 0, -2);
        while (!folder.isEmpty() && !result.paths.contains(folder))
            folder = folder.section(u'/', 0, -2);
        if (folder.isEmpty()) {
            EXPECT_EQ(result.rootFlags, kEntryPartlyUnreadable);
        } else {
            EXPECT_TRUE(result.paths.at(folder).flags & kEntryPartlyUnreadable) << folder.toStdString();
        }
    }
    test_support::failingReads() = {};
    return result;
}

} // namespace exfattest
