// Reporting carved files under "Raw Data": ids, folders per extension and
// their overflow, names, and what each engine hands to the store.
#include "carve_test_support.h"

#include "carving/raw_data_report.h"

#include <gtest/gtest.h>

using namespace carvetest;

namespace {

void resetCounters(std::int32_t nextSynthetic = -16)
{
    ScanState& scan = GlobalAppInstance().scan;
    scan.FoundEntryCount = 0;
    scan.FoundFileCount = 0;
    scan.FoundFolderCount = 0;
    scan.FoundBytes = 0;
    scan.ProgressPosition = 0;
    scan.StopRequested = 0;
    scan.NextSyntheticFolderId = nextSynthetic;
}

CarveResult sized(std::uint64_t size)
{
    CarveResult r;
    r.size = size;
    return r;
}

// A file of `size` bytes that starts at absolute sector `startSector`.
CarveResult sizedAt(std::uint64_t startSector, std::uint64_t size)
{
    CarveResult r = sized(size);
    r.startSector = startSector;
    return r;
}

CarvedFileNode node(const QString& ext, std::uint64_t cluster, std::uint64_t size = 1000)
{
    CarveResult r;
    r.size = size;
    return MakeCarvedFileNode(CarvingEngine::Fat, ext, r, QString(), cluster);
}

} // namespace

TEST(RawDataReport, FirstNtfsFileMakesRootRawDataFolderAndFile)
{
    resetCounters(-16);
    RecordingSink sink;
    RawDataReporter reporter(CarvingEngine::Ntfs, sink, "NTFileSys");
    int progress = 0, maxProgress = 0;
    QObject::connect(&reporter, &RawDataReporter::SetProgressValue, [&] { ++progress; });
    QObject::connect(&reporter, &RawDataReporter::SetMaxProgressValue, [&] { ++maxProgress; });
    CarveResult r;
    r.size = 5ull << 32;   // a carved file of 20 GiB keeps its size
    r.date = 1234;
    r.region = {10, 20, 0, 0};
    r.cameraCode = 3;
    r.kindBits = CarveResult::kCameraCodeSet;
    reporter.queue(MakeCarvedFileNode(CarvingEngine::Ntfs, QStringLiteral("JPEG"), r, QStringLiteral("a:b/c\\d-9"), 77));
    reporter.reportQueued();

    ASSERT_EQ(sink.roots, std::vector<int>{kScannerNtfs});
    ASSERT_EQ(sink.entries.size(), 3u);
    const auto n = static_cast<std::uint32_t>(-16);
    EXPECT_EQ(sink.entries[0].name, QStringLiteral("Raw Data"));
    EXPECT_EQ(sink.entries[0].record.id, n);
    EXPECT_EQ(sink.entries[0].record.parentId, ReservedFolderId::kRootNtfs);
    EXPECT_EQ(sink.entries[0].record.attributes, kAttrFolder);
    EXPECT_EQ(sink.entries[0].record.flags, kEntryCarved);
    EXPECT_EQ(sink.entries[1].name, QStringLiteral("JPEG"));
    EXPECT_EQ(sink.entries[1].record.id, n - 1);
    EXPECT_EQ(sink.entries[1].record.parentId, n);
    const FoundEntryRecord& file = sink.entries[2].record;
    EXPECT_EQ(sink.entries[2].name, QStringLiteral("a-b-c-d-9.JPEG"));
    EXPECT_EQ(file.id, n - 2);
    EXPECT_EQ(file.parentId, n - 1);
    EXPECT_EQ(file.startLocation, 77u);
    EXPECT_EQ(file.size, 5ull << 32);
    EXPECT_EQ(file.createTime, 1234u);
    EXPECT_EQ(file.fsCode, kEntryNtfs);
    EXPECT_EQ(file.cameraCode, 3);
    EXPECT_EQ(file.kindBits & CarveResult::kCameraCodeSet, CarveResult::kCameraCodeSet);
    EXPECT_EQ(file.extraKind, kExtraPreviewRegion);
    ASSERT_TRUE(file.previewRegion);
    EXPECT_EQ(*file.previewRegion, (PreviewRegion{10, 20, 0, 0}));
    for (const RecordedEntry& e : sink.entries)
        EXPECT_EQ(e.code, kScannerNtfs);
    EXPECT_EQ(GlobalAppInstance().scan.NextSyntheticFolderId, -16 - 3);
    EXPECT_EQ(GlobalAppInstance().scan.FoundEntryCount.load(), 4u);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 1u);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFolderCount.load(), 3u);
    EXPECT_EQ(GlobalAppInstance().scan.FoundBytes.load(), 5ull << 32);
    ASSERT_EQ(maxProgress, 1);
    EXPECT_EQ(progress, 4);   // the root, then one per entry
}

TEST(RawDataReport, FolderOverflowAndNamesWithoutHint)
{
    struct Row {
        CarvingEngine engine;
        int capacity;
    };
    for (const Row& row : {Row{CarvingEngine::Ntfs, 10000}, Row{CarvingEngine::Fat, 2500}}) {
        resetCounters(-16);
        RecordingSink sink;
        RawDataReporter reporter(row.engine, sink, "Engine");
        const int files = row.capacity + 2;
        for (int i = 0; i < files; ++i)
            reporter.queue(MakeCarvedFileNode(row.engine, QStringLiteral("JPEG"), sized(7), QString(),
                                              static_cast<std::uint64_t>(123456 + i)));
        // A user signature's "jpeg" shares the folder in NTFS and FAT scans.
        reporter.queue(MakeCarvedFileNode(row.engine, QStringLiteral("jpeg"), sized(7), QString(), 9));
        reporter.reportQueued();
        std::vector<QString> folders;
        for (const RecordedEntry& e : sink.entries)
            if (e.record.isFolder())
                folders.push_back(e.name);
        EXPECT_EQ(folders, (std::vector<QString>{QStringLiteral("Raw Data"), QStringLiteral("JPEG"), QStringLiteral("JPEG1")}));
        // The folder that overflows holds its capacity plus one file.
        const std::uint32_t firstFolder = sink.entries[1].record.id;
        const auto inFirst = std::count_if(sink.entries.begin(), sink.entries.end(), [&](const RecordedEntry& e) {
            return !e.record.isFolder() && e.record.parentId == firstFolder;
        });
        EXPECT_EQ(inFirst, row.capacity + 1);
        EXPECT_EQ(sink.entries[2].name, QStringLiteral("123456.JPEG"));
        EXPECT_EQ(sink.entries[2].record.extraKind, 0);
        EXPECT_FALSE(sink.entries[2].record.previewRegion);
        if (row.engine == CarvingEngine::Fat) {
            EXPECT_EQ(sink.entries[0].record.parentId, 0u);
        }
    }
}

TEST(RawDataReport, ExFatReportsAtOnceWithItsOwnIdsAndCaseSensitiveFolders)
{
    resetCounters();
    RecordingSink sink;
    std::uint32_t nextId = 40;
    RawDataReporter reporter(CarvingEngine::ExFat, sink, "CexFAT", &nextId);
    int progress = 0;
    QObject::connect(&reporter, &RawDataReporter::SetProgressValue, [&] { ++progress; });
    reporter.reportOne(node(QStringLiteral("JPEG"), 11));
    reporter.reportOne(node(QStringLiteral("jpeg"), 12));
    reporter.reportOne(node(QStringLiteral("JPEG"), 13));

    ASSERT_EQ(sink.roots, std::vector<int>{kScannerExFat});
    std::vector<std::pair<QString, std::uint32_t>> seen;
    for (const RecordedEntry& e : sink.entries)
        seen.emplace_back(e.name, e.record.id);
    const std::vector<std::pair<QString, std::uint32_t>> expected = {
        {QStringLiteral("Raw Data"), 40}, {QStringLiteral("JPEG"), 41}, {QStringLiteral("11.JPEG"), 42},
        {QStringLiteral("jpeg"), 43},     {QStringLiteral("12.jpeg"), 44}, {QStringLiteral("13.JPEG"), 45}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sink.entries[0].record.parentId, ReservedFolderId::kRootFat);
    EXPECT_EQ(sink.entries[1].record.parentId, 40u);
    EXPECT_EQ(sink.entries[2].record.parentId, 41u);
    EXPECT_EQ(sink.entries[5].record.parentId, 41u);
    EXPECT_EQ(nextId, 46u);
    EXPECT_EQ(progress, 0);
}

TEST(RawDataReport, StopDropsTheRestAndLongHintsAreShortened)
{
    resetCounters();
    RecordingSink sink;
    RawDataReporter reporter(CarvingEngine::Fat, sink, "CDosPartition");
    reporter.queue(node(QStringLiteral("PNG"), 1));
    GlobalAppInstance().scan.StopRequested = 1;
    reporter.reportQueued();
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_EQ(reporter.queuedCount(), 0u);
    GlobalAppInstance().scan.StopRequested = 0;

    const QString hint = QString(300, QLatin1Char('A')) + QStringLiteral("-640x480-99");
    const CarvedFileNode n = MakeCarvedFileNode(CarvingEngine::Fat, QStringLiteral("JPEG"), CarveResult{}, hint, 5);
    ASSERT_TRUE(n.name);
    EXPECT_EQ(n.name->size(), 255);
    EXPECT_TRUE(n.name->endsWith(QStringLiteral("-640x480-99.JPEG")));
    // A NUL in a hint would end the name where the store keeps it, and take
    // the extension along: it is written as saving writes it.
    const QString nul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd-7");
    const CarvedFileNode withNul = MakeCarvedFileNode(CarvingEngine::Fat, QStringLiteral("PDF"), CarveResult{}, nul, 5);
    ASSERT_TRUE(withNul.name);
    EXPECT_EQ(*withNul.name, QStringLiteral("ab_cd-7.PDF"));
    // The NTFS engine keeps 8 units of an extension, FAT and exFAT 14.
    EXPECT_EQ(MakeCarvedFileNode(CarvingEngine::Ntfs, QStringLiteral("ABCDEFGHIJKLMNOP"), CarveResult{}, {}, 1).extension,
              QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(MakeCarvedFileNode(CarvingEngine::ExFat, QStringLiteral("ABCDEFGHIJKLMNOP"), CarveResult{}, {}, 1).extension,
              QStringLiteral("ABCDEFGHIJKLMN"));
}

// A file the matcher cut at the end of its volume is reported as partly
// recovered; a whole one is not.
TEST(RawDataReport, FileCutAtTheVolumeEndIsMarkedPartlyRecovered)
{
    resetCounters(-16);
    RecordingSink sink;
    RawDataReporter reporter(CarvingEngine::ExFat, sink, "CexFAT");
    CarveResult cut = sized(4096);
    cut.cutAtVolumeEnd = true;
    reporter.reportOne(MakeCarvedFileNode(CarvingEngine::ExFat, QStringLiteral("SWF"), cut, QString(), 5));
    reporter.reportOne(MakeCarvedFileNode(CarvingEngine::ExFat, QStringLiteral("SWF"), sized(4096), QString(), 9));
    std::vector<std::uint8_t> fileFlags;
    for (const RecordedEntry& e : sink.entries)
        if (e.record.attributes == kAttrFile)
            fileFlags.push_back(e.record.flags);
    EXPECT_EQ(fileFlags, (std::vector<std::uint8_t>{kEntryCarved | kEntryPartlyUnreadable, kEntryCarved}));
}

// The found bytes count each byte of the drive once: a carved file inside
// or over files reported before adds only the bytes they do not cover; a
// file of an unknown start counts whole.
TEST(RawDataReport, FoundBytesCountTheBytesNoEarlierFileCovers)
{
    constexpr std::uint64_t kUnknown = CarveResult::kUnknownStart;
    const struct {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> files;   // start sector, size
        std::vector<std::uint64_t> counted;
    } cases[] = {
        {"apart", {{10, 2048}, {100, 700}}, {2048, 700}},
        {"inside", {{10, 100000}, {20, 5000}, {10, 512}}, {100000, 0, 0}},
        {"overlapping the end", {{10, 1024}, {11, 1024}}, {1024, 512}},
        {"spanning two", {{10, 512}, {20, 512}, {0, 40 * 512}}, {512, 512, 38 * 512}},
        {"touching", {{10, 512}, {11, 512}, {10, 1024}}, {512, 512, 0}},
        {"inside a file at sector 0", {{0, 8192}, {8, 100}}, {8192, 0}},
        {"unknown start", {{kUnknown, 4096}, {kUnknown, 4096}}, {4096, 4096}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetCounters();
        RecordingSink sink;
        RawDataReporter reporter(CarvingEngine::ExFat, sink, "ExFatFileSys");
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const CarveResult r = sizedAt(c.files[i].first, c.files[i].second);
            const std::uint64_t before = GlobalAppInstance().scan.FoundBytes;
            reporter.reportOne(MakeCarvedFileNode(CarvingEngine::ExFat, QStringLiteral("JPEG"), r, QString(), i));
            EXPECT_EQ(GlobalAppInstance().scan.FoundBytes - before, c.counted[i]) << i;
            total += c.counted[i];
            // Every file is listed at its own size.
            EXPECT_EQ(sink.entries.back().record.size, c.files[i].second);
        }
        EXPECT_EQ(GlobalAppInstance().scan.FoundBytes, total);
        EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount, c.files.size());
    }
    // A new scan counts afresh.
    resetCounters();
    RecordingSink sink;
    RawDataReporter reporter(CarvingEngine::Fat, sink, "CDosPartition");
    for (int pass = 0; pass < 2; ++pass) {
        const CarveResult r = sizedAt(64, 4096);
        reporter.queue(MakeCarvedFileNode(CarvingEngine::Fat, QStringLiteral("PNG"), r, QString(), 8));
        reporter.reportQueued();
        EXPECT_EQ(GlobalAppInstance().scan.FoundBytes, 4096u) << pass;
        reporter.reset();
        resetCounters();
    }
}

// The part of a carved file that runs on into allocated units (the files of
// the volume's walk behind it) adds nothing to the found bytes, also where it
// overlaps an earlier carve; the file is still listed at its own size.
TEST(RawDataReport, FoundBytesLeaveOutTheAllocatedUnitsACarveRunsInto)
{
    constexpr std::uint64_t kUnit = 4096;
    // Units 2.. start at 1 MiB; units 5, 6 and 9 are allocated, the map ends at unit 12.
    const auto map = [] {
        AllocatedUnits units;
        units.firstUnit = 2;
        units.firstByte = 1 << 20;
        units.endUnit = 12;
        units.unitBytes = kUnit;
        units.allocated = [](std::uint64_t u) { return u == 5 || u == 6 || u == 9; };
        return units;
    };
    const auto at = [](std::uint64_t unit) { return ((1u << 20) + (unit - 2) * kUnit) / 512; };
    const struct {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> files;   // start sector, size
        std::vector<std::uint64_t> counted;
    } cases[] = {
        {"tail in two allocated units", {{at(3), 3 * kUnit + 100}}, {2 * kUnit}},
        {"through an allocated run into free units", {{at(4), 6 * kUnit}}, {3 * kUnit}},
        {"over an earlier carve and allocated units", {{at(3), 2 * kUnit}, {at(4), 4 * kUnit}}, {2 * kUnit, kUnit}},
        {"allocated unit between two earlier carves", {{at(4), kUnit}, {at(7), kUnit}, {at(3), 6 * kUnit}},
         {kUnit, kUnit, 2 * kUnit}},
        {"part of a unit", {{at(4) + 4, 3 * kUnit}}, {kUnit}},
        {"before and past the map", {{at(2) - 8, 2 * kUnit}, {at(10), 4 * kUnit}}, {2 * kUnit, 4 * kUnit}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetCounters();
        RecordingSink sink;
        RawDataReporter reporter(CarvingEngine::Ext, sink, "LinuxFileSys");
        reporter.setAllocatedUnits(map());
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const CarveResult r = sizedAt(c.files[i].first, c.files[i].second);
            const std::uint64_t before = GlobalAppInstance().scan.FoundBytes;
            reporter.reportOne(MakeCarvedFileNode(CarvingEngine::Ext, QStringLiteral("WAV"), r, QString(), i));
            EXPECT_EQ(GlobalAppInstance().scan.FoundBytes - before, c.counted[i]) << i;
            EXPECT_EQ(sink.entries.back().record.size, c.files[i].second);
        }
    }
}

// Bytes a listed file holds in free units (a deleted file the walk found)
// count once: a carve that finds that file again adds nothing, one that
// runs on past it adds only what lies behind it, and the held bytes
// themselves add nothing to the found bytes.
TEST(RawDataReport, BytesOfListedFilesInFreeUnitsCountOnce)
{
    const struct {
        const char* what;
        std::pair<std::uint64_t, std::uint64_t> listed;   // first byte, size
        std::pair<std::uint64_t, std::uint64_t> carved;   // start sector, size
        std::uint64_t counted;
    } cases[] = {
        {"the listed file again", {8192, 176444}, {16, 176444}, 0},
        {"running on past it", {8192, 10000}, {16, 30000}, 20000},
        {"starting inside it", {8192, 10000}, {20, 30000}, 30000 - (10000 - 2048)},
        {"apart", {8192, 10000}, {100, 512}, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetCounters();
        RecordingSink sink;
        RawDataReporter reporter(CarvingEngine::Fat, sink, "CDosPartition");
        reporter.holdListedBytes(c.listed.first, c.listed.second);
        EXPECT_EQ(GlobalAppInstance().scan.FoundBytes, 0u);
        const CarveResult r = sizedAt(c.carved.first, c.carved.second);
        reporter.queue(MakeCarvedFileNode(CarvingEngine::Fat, QStringLiteral("WAV"), r, QString(), 5));
        reporter.reportQueued();
        EXPECT_EQ(GlobalAppInstance().scan.FoundBytes, c.counted);
        EXPECT_EQ(sink.entries.back().record.size, c.carved.second);

        // Listed after the carve (exFAT lists its found folders after its
        // cluster loop): the bytes the carve counted in the listed file are
        // handed back, so that the total is the same in either order.
        resetCounters();
        RecordingSink later;
        RawDataReporter exFat(CarvingEngine::ExFat, later, "CexFAT");
        exFat.reportOne(MakeCarvedFileNode(CarvingEngine::ExFat, QStringLiteral("WAV"), r, QString(), 5));
        EXPECT_EQ(exFat.holdListedBytes(c.listed.first, c.listed.second), c.carved.second - c.counted);
        // A byte counts once also between listed files.
        EXPECT_EQ(exFat.holdListedBytes(c.listed.first, c.listed.second), c.listed.second);
    }
}
