// The results window's preview extraction on a FAT image made by mkfs.fat
// and mtools: the media front with its byte caps and reader choice, the
// busy frame, camera clips on removable volumes, the temporary files, and
// extractions on two threads at once.
#include "results/preview_extraction.h"

#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "platform/process_launcher.h"
#include "found/found_entry_store.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Being 64 bits wide, it keeps products such as 40 * MiB out of int arithmetic.
constexpr std::uint64_t MiB = 1 << 20;

// Stands in for the window and records the busy frame. Each endBusy adds one value to keptPanes,
// so its order tells which extraction kept the pane and which put the old picture back.
class RecordingActions : public results::PreviewExtraction::Actions {
public:
    FoundEntryStore* storePtr = nullptr;
    int busy = 0;
    int ended = 0;
    std::vector<bool> keptPanes;
    FoundEntryStore* store() override { return storePtr; }
    void showBusy() override { ++busy; }
    void endBusy(bool keepPane) override
    {
        ++ended;
        keptPanes.push_back(keepPane);
    }
};

// The image is made once for the suite, while store, engine and extraction are new for each test.
// The extraction refers to actions and is declared after it, so it is destroyed first.
class PreviewExtractionTest : public ::testing::Test {
protected:
    static inline QTemporaryDir* dir = nullptr;
    static inline QString image;
    // The exact bytes put on the image; extracted files are compared with prefixes of these.
    static inline std::map<QString, QByteArray> files;

    GlobalApp& app() { return GlobalAppInstance(); }
    std::shared_ptr<FoundEntryStore> store;
    CDosPartition engine;
    RecordingActions actions;
    std::unique_ptr<results::PreviewExtraction> extraction;
    // The selected volume's node, not owned here. Tests change its fields to make the source look
    // like another kind of volume.
    DriveListNode* node = nullptr;

    static void SetUpTestSuite()
    {
        // Without the tools, dir stays null and SetUp skips each test.
        if (!testutil::haveTool(QStringLiteral("mkfs.fat")) || !testutil::haveTool(QStringLiteral("mcopy")))
            return;
        dir = new QTemporaryDir;
        image = dir->filePath(QStringLiteral("fat32.img"));
        QFile img(image);
        // 64 MiB leaves room for the 40 + 3 + 5 = 48 MiB of files.
        if (!img.open(QIODevice::WriteOnly) || !img.resize(qint64{64} << 20))
            return;
        img.close();
        fattest::Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), image});
        files = {{QStringLiteral("clip.AVI"), fattest::Bytes(40 * MiB, 1)},
                 {QStringLiteral("song.mp3"), fattest::Bytes(3 * MiB, 2)},
                 {QStringLiteral("notes.txt"), fattest::Bytes(5 * MiB, 3)}};
        // The map iterates by name, so clip.AVI is the first file copied to the empty volume. The
        // carved clip test reads it as one unbroken run.
        for (const auto& [name, data] : files) {
            const QString p = dir->filePath(name);
            testutil::writeFile(p, data);
            fattest::Mtools(QStringLiteral("mcopy"), image, {p, QStringLiteral("::/") + name});
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        // The tools are checked before the folder, so that a machine without them reports a skip
        // and not a failure.
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        ASSERT_TRUE(dir && dir->isValid());
        // The old store is dropped before one is asked for, so entries of an earlier test cannot
        // be found by name.
        app().store.FoundEntries.reset();
        store = FoundEntryStore::of(app());
        fattest::SelectImageVolume(image);
        node = app().drives.CurrentDrive;
        // The sink is set before the scan, which reports its entries to it.
        engine.setSink(store.get());
        engine.setSwitchNoticeDelay(0);
        engine.AttachSource(true);
        engine.QuickScan();
        // Pending entries are flushed so that lookups find them; the tree batches are taken and
        // dropped, as no tree is shown.
        store->flushPending();
        store->takeTreeBatches();
        // The global slot now points at a member of this fixture, so TearDown must clear it before
        // the engine is destroyed.
        app().pages.FatScanner.set(&engine);
        actions.storePtr = store.get();
        extraction = std::make_unique<results::PreviewExtraction>(app(), actions);
    }

    void TearDown() override
    {
        // TearDown also runs after SetUp skipped or failed, when there is no extraction yet.
        if (extraction)
            extraction->DeletePreviewTempFiles();
        app().pages.FatScanner.set(nullptr);
        app().drives.ImageSourceActive = 0;
        app().drives.setCurrentDrive(nullptr, nullptr);
        app().store.FoundEntries.reset();
    }

    // Gives a default record when no name matches, which front() recognises by id 0. The
    // comparison is exact in case, and the last match wins.
    FoundEntryRecord entryNamed(const QString& name)
    {
        FoundEntryRecord found;
        store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
            if (h->name() == name)
                found = r;
        });
        return found;
    }

    QString front(const QString& name)
    {
        const FoundEntryRecord r = entryNamed(name);
        EXPECT_NE(r.id, 0u) << name.toStdString();
        // The name passed here has no extension, so the caps tested below must come from the name
        // in the store.
        const QString path = extraction->ExtractPreviewFile(r.id, QStringLiteral("ignored"), kEntryFat);
        // Registered so that DeletePreviewTempFiles removes it in TearDown.
        extraction->tempFiles().add(path);
        return path;
    }
};

TEST_F(PreviewExtractionTest, MediaFrontCapsByName)
{
    struct Case {
        const char* name;
        std::uint64_t expected;
    };
    // The 40 MiB clip is cut to 15 MiB and the 5 MiB text to 2 MiB; the 3 MiB song lies below its
    // cap and comes whole.
    for (const Case& c : {Case{"clip.AVI", 15 * MiB}, Case{"song.mp3", 3 * MiB}, Case{"notes.txt", 2 * MiB}}) {
        SCOPED_TRACE(c.name);
        const QString path = front(QString::fromLatin1(c.name));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(testutil::readFile(path), files[QString::fromLatin1(c.name)].left(static_cast<qsizetype>(c.expected)));
        // Complete means that the capped length was read, so it holds for the two shortened files
        // as well.
        EXPECT_TRUE(extraction->lastExtraction().complete);
    }
    // Each reader ran in the frame and put the click-to-preview picture back.
    EXPECT_EQ(actions.busy, 3);
    EXPECT_EQ(actions.ended, 3);
    EXPECT_EQ(actions.keptPanes, std::vector<bool>(3, false));
    EXPECT_EQ(app().scan.PreviewInProgress.load(), 0);
}

TEST_F(PreviewExtractionTest, NoMatchGivesNoFile)
{
    const FoundEntryRecord r = entryNamed(QStringLiteral("song.mp3"));
    // The id exists but belongs to another file system; the next line has the right file system
    // and an unknown id. Both must match.
    EXPECT_TRUE(extraction->ExtractPreviewFile(r.id, {}, kEntryNtfs).isEmpty());
    EXPECT_TRUE(extraction->ExtractPreviewFile(0xFFFFFF0, {}, kEntryFat).isEmpty());
    // The lookup fails before the busy frame opens, so no animation flashes up.
    EXPECT_EQ(actions.busy, 0);
    // A source without a reader.
    node->volume->fsCode = 0;
    node->volume->fsFamily = kFamilyExt + 20;
    EXPECT_TRUE(extraction->ExtractPreviewFile(r.id, {}, kEntryFat).isEmpty());
}

TEST_F(PreviewExtractionTest, PreviewInProgressWhileAReaderRunsOnly)
{
    int paced = 0;
    bool busyWhilePaced = true;
    // The hook runs while the reader works. The flag is combined with AND, so a single pace call
    // that finds PreviewInProgress at 0 fails the test, and paced shows that the hook ran at all.
    extraction->hooks().pace = [&] {
        ++paced;
        busyWhilePaced = busyWhilePaced && app().scan.PreviewInProgress.load() == 1;
    };
    const FoundEntryRecord r = entryNamed(QStringLiteral("song.mp3"));
    const FoundEntrySnapshot snapshot{r, QStringLiteral("song.mp3")};
    extraction->tempFiles().add(extraction->ExtractPreviewFileFat(snapshot, r.size, snapshot.name, true));
    EXPECT_GT(paced, 0);
    EXPECT_TRUE(busyWhilePaced);
    EXPECT_EQ(app().scan.PreviewInProgress.load(), 0);
    EXPECT_EQ(actions.keptPanes, std::vector<bool>{true});
    // The sector-run reader leaves the animation to its caller.
    extraction->tempFiles().add(extraction->ExtractPreviewFileContiguous(snapshot, 4096, snapshot.name));
    // Still 1 from the FAT reader before it.
    EXPECT_EQ(actions.ended, 1);
    EXPECT_EQ(app().scan.PreviewInProgress.load(), 0);
    // Without an engine the frame still ends cleanly.
    app().pages.FatScanner.set(nullptr);
    EXPECT_TRUE(extraction->ExtractPreviewFileFat(snapshot, r.size, snapshot.name, false).isEmpty());
    EXPECT_EQ(app().scan.PreviewInProgress.load(), 0);
    // The frame was closed although no reader could run; otherwise the busy picture would stay up.
    EXPECT_EQ(actions.ended, 2);
}

// The window's copies on the preview worker: the copy is handed to its
// continuation once, on this thread, with PreviewInProgress left at 0; a
// stop ends a running copy and returns only after its reads ended, and the
// cancelled copy is never shown.
TEST_F(PreviewExtractionTest, CopiesOnTheWorkerAreShownOnceAndAStopWaitsForTheirReads)
{
    const FoundEntryRecord clip = entryNamed(QStringLiteral("clip.AVI"));
    // The reader is looked up here and run later on the worker. It is empty when no entry matches,
    // so it must be tested before it is called.
    results::PreviewExtraction::Reader media = extraction->mediaReaderFor(clip.id, kEntryFat);
    ASSERT_TRUE(media);
    EXPECT_FALSE(extraction->mediaReaderFor(clip.id, kEntryNtfs)) << "no entry of that file system";

    std::vector<QString> shown;
    std::atomic<bool> onWorker{false};
    const std::thread::id gui = std::this_thread::get_id();
    // Both lambdas capture locals by reference, so the test has to see the copy finished or
    // stopped before it returns.
    extraction->startCopy(
        [&](const preview::ReaderHooks& hooks) {
            onWorker = std::this_thread::get_id() != gui;
            return media(hooks);
        },
        [&](const QString& path) {
            EXPECT_EQ(std::this_thread::get_id(), gui);
            shown.push_back(path);
        });
    EXPECT_EQ(actions.busy, 1);
    // The recovery start refuses while this flag is 1, and a copy on the worker does not raise it.
    EXPECT_EQ(app().scan.PreviewInProgress.load(), 0);
    ASSERT_TRUE(testutil::spinUntil([&] { return !shown.empty(); }, 60000));
    // Time for a second, unwanted delivery to arrive before the count is checked.
    testutil::spinFor(100);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(onWorker.load());
    EXPECT_EQ(testutil::readFile(shown[0]), files[QStringLiteral("clip.AVI")].left(static_cast<qsizetype>(15 * MiB)));
    EXPECT_EQ(actions.keptPanes, std::vector<bool>{true}) << "the continuation shows the pane";
    // This path was not registered with tempFiles, so the test removes it itself.
    QFile::remove(shown[0]);

    // A copy that reads until it is told to end.
    std::atomic<bool> reading{false};
    std::atomic<bool> readEnded{false};
    extraction->startCopy(
        [&](const preview::ReaderHooks& hooks) {
            reading = true;
            // The loop ends only on cancellation, so the copy is certain to be running when
            // stopCopy is called.
            while (!(hooks.cancelled && hooks.cancelled()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The reader is still called after the cancellation and must return by itself;
            // readEnded is set after that.
            const preview::Extraction made = media(hooks);
            readEnded = true;
            return made;
        },
        [&](const QString& path) { shown.push_back(path); });
    ASSERT_TRUE(testutil::spinUntil([&] { return reading.load(); }, 10000));
    extraction->stopCopy();
    EXPECT_TRUE(readEnded.load()) << "the stop returned while the copy still read";
    // The first value is from the finished copy, the second from the stopped one, which has no
    // continuation to show a pane.
    EXPECT_EQ(actions.keptPanes, (std::vector<bool>{true, false})) << "the pane goes back";
    testutil::spinFor(200);
    EXPECT_EQ(shown.size(), 1u) << "a cancelled copy is not shown";
    EXPECT_FALSE(extraction->documents().busy());
}

TEST_F(PreviewExtractionTest, CarvedCameraClipOnRemovableVolumeIsReadWhole)
{
    // A carved clip over the AVI's clusters, larger than the video cap; its
    // bytes hold no media atom, so the clip is copied as a plain run.
    const FoundEntryRecord avi = entryNamed(QStringLiteral("clip.AVI"));
    // The clip starts where the AVI does and is 16 MiB long, one more than the video cap, so the
    // result's size tells whether the cap was applied.
    FoundEntryRecord clip;
    clip.id = 900001;
    clip.parentId = 0;
    clip.fsCode = kEntryFat;
    clip.flags = kEntryCarved;
    clip.kindBits = 0x40;
    clip.cameraCode = 3;
    clip.startLocation = avi.startLocation;
    clip.size = 16 * MiB;
    store->AddFoundEntry(clip, QStringLiteral("MVI_0001.MOV"), kScannerFat);
    // The entry is looked up by id below, so it has to leave the pending queue first.
    store->flushPending();
    store->takeTreeBatches();

    // Not removable: the video cap applies.
    QString path = extraction->ExtractPreviewFile(clip.id, {}, kEntryFat);
    extraction->tempFiles().add(path);
    EXPECT_EQ(QFileInfo(path).size(), qint64{15 * MiB});

    // The drive type is the one thing changed between the two extractions, so it alone lifts the
    // cap.
    node->volume->driveTypeText = QStringLiteral("Removable");
    path = extraction->ExtractPreviewFile(clip.id, {}, kEntryFat);
    extraction->tempFiles().add(path);
    EXPECT_TRUE(path.endsWith(QLatin1String("Scanned.mov")));
    EXPECT_EQ(testutil::readFile(path), files[QStringLiteral("clip.AVI")].left(16 * MiB));
    EXPECT_EQ(app().scan.PreviewInProgress.load(), 0);
}

TEST_F(PreviewExtractionTest, TemporaryFilesLiveInThePrivateFolderAndAreDeleted)
{
    const QString first = front(QStringLiteral("song.mp3"));
    const QString second = front(QStringLiteral("song.mp3"));
    // Extracting the same entry twice gives two names, so a new preview does not overwrite a file
    // still on show.
    EXPECT_NE(first, second);
    const QString folder = QFileInfo(first).absolutePath();
    EXPECT_EQ(folder, QFileInfo(platform::runTempDir()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(first) && QFileInfo::exists(second));
    extraction->DeletePreviewTempFiles();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(extraction->tempFiles().paths().isEmpty());
    // Nothing else of ours is left in the folder.
    const QStringList left = QDir(folder).entryList(QStringList{QStringLiteral("*Scanned*")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

TEST_F(PreviewExtractionTest, ImageSourceDriveNumber)
{
    // Both values are cleared first to show that the call fills them in again from the current
    // drive.
    app().drives.ImageSourceActive = 0;
    app().drives.ImageFilePath.clear();
    EXPECT_EQ(extraction->GetSourceDriveNumber(), 0);
    EXPECT_EQ(app().drives.ImageFilePath, image);
    EXPECT_EQ(app().drives.ImageSourceActive.load(), 1);
}

TEST_F(PreviewExtractionTest, WorkerAndWindowExtractAtOnce)
{
    // The preview worker's reader on its own thread while the window's
    // front runs: separate files, both whole.
    const FoundEntryRecord song = entryNamed(QStringLiteral("song.mp3"));
    const FoundEntryRecord notes = entryNamed(QStringLiteral("notes.txt"));
    // Written by the thread alone and read after join(), so it needs no lock.
    std::vector<preview::Extraction> worker;
    // Both sides read through the same engine and draw on the same file counter. This reader is
    // given the full size, so notes.txt comes as 5 MiB and not the 2 MiB of the media front.
    std::thread thread([&] {
        for (int i = 0; i < 3; ++i)
            worker.push_back(preview::ExtractFoundFile(engine, {notes, QStringLiteral("notes.txt")}, notes.size,
                                                       app().scan.PreviewFileCounter));
    });
    QStringList window;
    for (int i = 0; i < 3; ++i)
        window << front(QStringLiteral("song.mp3"));
    thread.join();
    for (const QString& p : window)
        EXPECT_EQ(testutil::readFile(p), files[QStringLiteral("song.mp3")]);
    for (const preview::Extraction& x : worker) {
        EXPECT_EQ(testutil::readFile(x.path), files[QStringLiteral("notes.txt")]);
        // A shared path would mean that one thread wrote over the other's file.
        EXPECT_FALSE(window.contains(x.path));
        QFile::remove(x.path);
    }
}

} // namespace
