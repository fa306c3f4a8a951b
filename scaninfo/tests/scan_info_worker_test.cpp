// The scan-information worker on synthetic results: the save's progress
// signals, each list entry written once with its own name, failures with
// their reasons, the load's counters, progress and stop, the refusal of a
// request while one runs, and the HFS+ folders placed after their parents.
// The engine's own state is replaced by a stand-in (the families' captures
// and restores are tested where they are built).
#include "scaninfo/scan_info_worker.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"
#include "found/tests/store_test_support.h"
#include "scaninfo/tests/cut_while_read.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <set>
#include <tuple>

using namespace scaninfo;
using storetest::fileRecord;
using storetest::folderRecord;

namespace {

// Waits by running the calling thread's event loop in slices of up to 10 ms, because the worker's
// signals are queued to this thread and would not arrive while it slept. Returns false when the
// time runs out before the condition holds.
bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The condition can turn true while signals sent just before it are still in the queue. This
    // last pass delivers them, so a test may look at its recorder right after the wait.
    QCoreApplication::processEvents();
    return true;
}

// What a worker sent, in order (queued to the test's thread).
struct Recorder : QObject {
    std::vector<ulong> saveProgress;
    std::vector<ulong> saveMax;
    std::vector<ulong> loadProgress;
    std::vector<ulong> loadMax;
    QStringList processInfo;
    QStringList fileStatus;
    std::vector<uint> completed, aborted;
    // The follow-up number the save was requested with, and the reason as text.
    std::vector<std::pair<uint, QString>> failed;
    std::vector<bool> rootShown;
    QStringList summaries;

    // The recorder is the context object of each connection. Signals sent from the worker's thread
    // are therefore queued and run in the recorder's own thread, so the lists need no lock. It has
    // to exist before the request is made, or the first signals are missed.
    explicit Recorder(ThreadForSavingScanInfo& w)
    {
        connect(&w, &ThreadForSavingScanInfo::SaveScanProgressValue, this, [this](ulong v) { saveProgress.push_back(v); });
        connect(&w, &ThreadForSavingScanInfo::SaveScanMaxProgressValue, this, [this](ulong v) { saveMax.push_back(v); });
        connect(&w, &ThreadForSavingScanInfo::SetProgressValue, this, [this](ulong v) { loadProgress.push_back(v); });
        connect(&w, &ThreadForSavingScanInfo::SetMaxProgressValue, this, [this](ulong v) { loadMax.push_back(v); });
        connect(&w, &ThreadForSavingScanInfo::ProcessInfo, this, [this](const QString& t) { processInfo << t; });
        connect(&w, &ThreadForSavingScanInfo::ScanFileStatus, this, [this](const QString& t) { fileStatus << t; });
        connect(&w, &ThreadForSavingScanInfo::CompleteProcess, this, [this](uint f) { completed.push_back(f); });
        connect(&w, &ThreadForSavingScanInfo::AbortProcess, this, [this](uint f) { aborted.push_back(f); });
        connect(&w, &ThreadForSavingScanInfo::SaveFailed, this,
                [this](uint f, const QString& why) { failed.emplace_back(f, why); });
        connect(&w, &ThreadForSavingScanInfo::ShowRootChildItems, this, [this](bool b) { rootShown.push_back(b); });
        connect(&w, &ThreadForSavingScanInfo::HideMacFileSysWidget, this, [this](const QString& s) { summaries << s; });
    }
};

class ScanInfoWorkerTest : public ::testing::Test {
protected:
    // Gives the process-wide application state a drive list of one disk and one volume, with the
    // volume as the scanned node. The save takes its selected node and drive list from there, and
    // the tests expect two nodes and the path /media/test/DATA in the file.
    void SetUp() override
    {
        // The scan's engines exist when its result is saved.
        engines::createProcessEngines();
        GlobalApp& app = GlobalAppInstance();
        auto list = std::make_shared<DriveList>();
        DriveListNode& disk = list->append(kFixedDisk, 0);
        disk.disk = DiskRecord {};
        disk.name = QStringLiteral("Disk 0");
        DriveListNode& volume = list->append(kVolume, 257);
        VolumeRecord v;
        v.fsFamily = family;
        v.fsCode = 12;
        v.label = QStringLiteral("DATA");
        v.rootPath = QStringLiteral("/media/test/DATA");
        volume.volume = v;
        app.drives.list = list;
        // The current drive is a node inside the list, so the list is handed over with it.
        app.drives.setCurrentDrive(list, &volume);
        resetCounters();
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        // The current drive points into the list, so it is cleared before the list is replaced and
        // perhaps freed.
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        // Both flags belong to the process and not to a worker. Left set, they would reach the
        // next test: a stop asked for, or a result already marked as saved.
        app.scan.StopRequested = 0;
        app.scan.ScanFromScanInfo = 0;
        resetCounters();
    }
    // Sets back the four counters fillStore counts up. PartlyUnreadableCount and the unreadable
    // ranges are not touched, so a test that depends on them gives them their starting value
    // itself.
    static void resetCounters()
    {
        ScanState& s = GlobalAppInstance().scan;
        s.FoundEntryCount = 0;
        s.FoundFileCount = 0;
        s.FoundFolderCount = 0;
        s.FoundBytes = 0;
    }

    // A worker whose engine state is a stand-in of the FAT family.
    std::unique_ptr<ThreadForSavingScanInfo> makeWorker(std::shared_ptr<FoundEntryStore> s)
    {
        auto w = std::make_unique<ThreadForSavingScanInfo>(std::move(s));
        // The family is read when the save runs and not when the worker is made, so a change to
        // the member in between takes effect. The lambda holds the fixture, which must outlive the
        // worker.
        w->captureState = [this](ScanEngine&, ScanInfoFile& file, QString*) {
            file.header.FileSystemKind = family;
            file.header.DriveNumber = 0;
            file.header.SourcePath = QStringLiteral("fat.img");
            return true;
        };
        w->restoreState = [this](ScanEngine&, const ScanInfoFile& file, QString*) {
            // Called during a load, outside the test's thread. Tests read the list only after the
            // worker is no longer busy.
            restoredKinds.push_back(file.header.FileSystemKind);
            return true;
        };
        return w;
    }

    // A FAT result: the root, `folders` folders and files up to `entries`
    // list entries in all; every seventh file deleted.
    void fillStore(FoundEntryStore& s, int entries, int folders = 3)
    {
        ScanState& scan = GlobalAppInstance().scan;
        // The root counts as an entry and as a folder, so both counters start at 1. The counters
        // are set by hand here, and the save puts them into the header.
        s.CreateResultRoot(kScannerFat);
        scan.FoundEntryCount = 1;
        scan.FoundFolderCount = 1;
        // The second condition keeps the total right for small results: with one entry neither
        // loop adds anything and only the root is left.
        for (int i = 0; i < folders && i + 1 < entries; ++i) {
            FoundEntryRecord r = folderRecord(100 + i, 1);
            s.AddFoundEntry(r, QStringLiteral("folder%1").arg(i), kScannerFat);
            ++scan.FoundEntryCount;
            ++scan.FoundFolderCount;
        }
        // Starts behind the root and the folders. For 120 entries and 3 folders i runs from 4 to
        // 119, which gives 116 files, and 1 + 3 + 116 = 120.
        for (int i = folders + 1; i < entries; ++i) {
            // Files are spread over the folders in turn: with 3 folders, file 4 goes to folder 101
            // and file 5 to folder 102. Folders must be above 0 as soon as there are files, since
            // it is the divisor.
            FoundEntryRecord r = fileRecord(1000 + i, 100 + i % folders, 10 + i);
            if (i % 7 == 0)
                r.flags |= kEntryDeleted;
            s.AddFoundEntry(r, QStringLiteral("file%1.txt").arg(i), kScannerFat);
            ++scan.FoundEntryCount;
            ++scan.FoundFileCount;
            scan.FoundBytes += r.size;
        }
        // What the store still holds back is flushed before a test saves or lists it.
        s.flushPending();
    }

    // (name, id, parent, size, deleted) of every entry of a store but its root.
    static std::set<std::tuple<QString, std::uint32_t, std::uint32_t, std::uint64_t, bool>> entriesOf(
        const FoundEntryStore& s)
    {
        // A set makes the comparison independent of the order in which a store lists its entries,
        // which may differ between a filled store and a loaded one.
        std::set<std::tuple<QString, std::uint32_t, std::uint32_t, std::uint64_t, bool>> out;
        std::vector<FoundEntryStore::ListedEntry> all;
        // Reads the list in steps of 100. Each call returns the place where the next one starts
        // and 0 at the end, so the work is done in the loop's condition and the body stays empty.
        for (std::uint32_t next = 1; (next = s.listEntriesFrom(next, 100, all)) != 0;) {
        }
        for (const auto& e : all)
            if (e.listCopy.id != ReservedFolderId::kRootFat)
                out.emplace(e.name, e.listCopy.id, e.listCopy.parentId, e.listCopy.size, e.listCopy.isDeleted());
        return out;
    }

    // True means only that the request was taken and the run came to its end; a save that failed
    // returns true as well and is told by the recorder's signals. False means a refused request,
    // with its reason in lastRefusal, or a run that did not end in time.
    bool save(ThreadForSavingScanInfo& w, const QString& path, std::uint32_t followUp = 3, bool replace = false)
    {
        QString error;
        if (!w.SetRequest(path, ThreadForSavingScanInfo::kSave, followUp, replace, &error)) {
            lastRefusal = error;
            return false;
        }
        return waitFor([&] { return !w.busy(); });
    }
    // As with save, true says that the run ended and not that the file was good: loads of missing
    // and damaged files return true too.
    bool load(ThreadForSavingScanInfo& w, const QString& path)
    {
        if (!w.SetRequest(path, ThreadForSavingScanInfo::kLoad, 0))
            return false;
        return waitFor([&] { return !w.busy(); });
    }

    storetest::ScratchSettings settings;
    QTemporaryDir dir;
    // The family of the volume in SetUp and of the captured header. SetUp has already run when a
    // test changes it, so the volume in the drive list keeps FAT.
    std::uint8_t family = kFamilyFat;
    std::vector<std::uint8_t> restoredKinds;
    QString lastRefusal;
};

} // namespace

TEST_F(ScanInfoWorkerTest, SaveProgressCountsListEntries)
{
    // The bar starts at 1 and is told at 2 and at every 50th list entry.
    struct Case { int entries; std::vector<ulong> expected; };
    // The values for 1000 entries: 1 and 2, then 50, 100 and so on to 1000, which is 22 signals.
    std::vector<ulong> thousand {1, 2};
    for (ulong v = 50; v <= 1000; v += 50)
        thousand.push_back(v);
    // With 120 entries the last signal is 100, since no extra one is sent for the end. With a
    // single entry the bar still gets both 1 and 2.
    for (const Case& c : {Case {120, {1, 2, 50, 100}}, Case {1000, thousand}, Case {1, {1, 2}}}) {
        SCOPED_TRACE(c.entries);
        resetCounters();
        auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
        fillStore(*s, c.entries);
        auto w = makeWorker(s);
        Recorder rec(*w);
        const QString path = dir.filePath(QStringLiteral("progress%1.DAT").arg(c.entries));
        ASSERT_TRUE(save(*w, path));
        // The maximum is told once, and it counts the root along with the folders and files.
        EXPECT_EQ(rec.saveMax, std::vector<ulong> {static_cast<ulong>(c.entries)});
        EXPECT_EQ(rec.saveProgress, c.expected);
        // The number sent at completion is the follow-up the request carried, here the default 3
        // of the save helper.
        EXPECT_EQ(rec.completed, std::vector<uint> {3});
        EXPECT_TRUE(rec.failed.empty());
        // A completed save marks the result as one that exists in a scan file; the test of failed
        // saves expects 0 at this place.
        EXPECT_EQ(GlobalAppInstance().scan.ScanFromScanInfo.load(), 1);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const ScanInfoReadResult read = readScanInfo(f.readAll());
        ASSERT_TRUE(read.file) << read.error.toStdString();
        EXPECT_EQ(read.file->entries.size(), static_cast<std::size_t>(c.entries));
        EXPECT_EQ(read.file->header.FoundEntryCount, static_cast<std::uint32_t>(c.entries));
        EXPECT_EQ(read.file->source.Kind, kSavedScan);
        ASSERT_TRUE(read.file->selected);
        EXPECT_EQ(read.file->selected->volume->rootPath, QStringLiteral("/media/test/DATA"));
        // The whole drive list goes into the file, the disk and the volume, besides the separate
        // copy of the selected node.
        EXPECT_EQ(read.file->drives.size(), 2u);
    }
}

TEST_F(ScanInfoWorkerTest, EntriesSharingAnIdAreEachWrittenOnceWithTheirOwnName)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    s->CreateResultRoot(kScannerFat);
    GlobalAppInstance().scan.FoundEntryCount = 3;
    // Both entries have id 77 and parent 1 and differ only in name, size and file system code. A
    // save that looked names up by id would write one of the names twice.
    FoundEntryRecord a = fileRecord(77, 1, 5);
    FoundEntryRecord b = fileRecord(77, 1, 9);
    b.fsCode = kEntryNtfs;
    s->AddFoundEntry(a, QStringLiteral("first.txt"), kScannerFat);
    s->AddFoundEntry(b, QStringLiteral("second.txt"), kScannerFat);
    auto w = makeWorker(s);
    const QString path = dir.filePath(QStringLiteral("shared.DAT"));
    ASSERT_TRUE(save(*w, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const ScanInfoReadResult read = readScanInfo(f.readAll());
    ASSERT_TRUE(read.file);
    // Keyed by name, so a name written for both entries would leave one key and the comparison
    // would fail. The sizes show that each name stayed with its own record.
    std::map<QString, std::uint64_t> files;
    for (const SavedEntry& e : read.file->entries)
        if (!e.record.isFolder())
            files[e.name] = e.record.size;
    EXPECT_EQ(files, (std::map<QString, std::uint64_t> {{QStringLiteral("first.txt"), 5}, {QStringLiteral("second.txt"), 9}}));
}

TEST_F(ScanInfoWorkerTest, AFailedSaveIsReportedWithItsReasonAndLeavesNoFile)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    fillStore(*s, 30);
    const QString readOnly = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // With the rights to write anyway (root), a folder of /proc stands in.
    const bool ownerOnly = !QFileInfo(readOnly).isWritable();
    const QString unwritable = ownerOnly ? readOnly : QStringLiteral("/proc/self");

    const QString existing = dir.filePath(QStringLiteral("scan.DAT"));
    // Known content, read again after the loop to show that none of the refused saves touched the
    // file, neither directly nor through the link.
    ASSERT_TRUE(testutil::writeFile(existing, "keep"));
    const QString link = dir.filePath(QStringLiteral("link.DAT"));
    ASSERT_TRUE(QFile::link(existing, link));

    struct Case { const char* what; QString path; bool replace; QString reasonPart; };
    const Case cases[] = {
        {"read-only folder", unwritable + QStringLiteral("/scan.DAT"), false,
         ownerOnly ? QStringLiteral("Permission denied") : QStringLiteral("Invalid Handle")},
        {"existing file, not to be replaced", existing, false, QStringLiteral("File exists")},
        {"symbolic link, not to be replaced", link, false, QStringLiteral("File exists")},
        {"symbolic link, to be replaced", link, true, QStringLiteral("not a regular file")},
    };
    // Each case gets a new worker but the same store, so a failed save must also leave the result
    // fit for the next attempt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = makeWorker(s);
        Recorder rec(*w);
        // The helper returns true because the run ended. Whether it failed is told only by the
        // signals checked below, which carry the follow-up number 0 given here.
        ASSERT_TRUE(save(*w, c.path, 0, c.replace));
        ASSERT_EQ(rec.failed.size(), 1u);
        EXPECT_EQ(rec.failed[0].first, 0u);
        EXPECT_TRUE(rec.failed[0].second.contains(c.reasonPart)) << rec.failed[0].second.toStdString();
        EXPECT_TRUE(rec.completed.empty());
        EXPECT_TRUE(rec.aborted.empty());
        // The reason is shown as the only status line, and the same text stays readable through
        // lastError afterwards.
        EXPECT_EQ(rec.fileStatus, QStringList {rec.failed[0].second});
        EXPECT_EQ(GlobalAppInstance().scan.ScanFromScanInfo.load(), 0);
        EXPECT_EQ(w->lastError(), rec.failed[0].second);
    }
    EXPECT_FALSE(QFileInfo::exists(unwritable + QStringLiteral("/scan.DAT")));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    // The two are scan.DAT and the link to it; the read-only folder is not a file and does not
    // count. Hidden files are listed too, so a partial file under a dotted name would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "no partial file stays behind";
    EXPECT_EQ(s->size(), 30u) << "the result is kept";
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ScanInfoWorkerTest, AFileTheUserAgreedToReplaceIsReplacedWhole)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    fillStore(*s, 40);
    const QString path = dir.filePath(QStringLiteral("scan.DAT"));
    ASSERT_TRUE(testutil::writeFile(path, "old"));
    auto w = makeWorker(s);
    Recorder rec(*w);
    // The last argument is the agreement to replace. Without it the same request ends with "File
    // exists", as in the test of failed saves.
    ASSERT_TRUE(save(*w, path, 3, true));
    EXPECT_EQ(rec.completed.size(), 1u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const ScanInfoReadResult read = readScanInfo(f.readAll());
    ASSERT_TRUE(read.file);
    // Decoding all 40 entries shows that nothing of the old content is mixed in, and the count of
    // one file below that no helper file stays beside it.
    EXPECT_EQ(read.file->entries.size(), 40u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ScanInfoWorkerTest, PathsThatDoNotFitAndRequestsWhileRunningAreRefused)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    fillStore(*s, 10);
    auto w = makeWorker(s);
    // The file name alone has 304 characters, with the folder's path in front of it.
    const QString longPath = dir.filePath(QString(300, u'a') + QStringLiteral(".DAT"));
    QString error;
    // This refusal comes from the request itself: the call returns false with the reason in the
    // string, no run is started and the worker is free at once.
    EXPECT_FALSE(w->SetRequest(longPath, ThreadForSavingScanInfo::kSave, 3, false, &error));
    EXPECT_TRUE(error.contains(longPath)) << "the whole path is named";
    EXPECT_FALSE(w->busy());

    // A load held in its engine restore: a second request is refused, the
    // GUI thread never waits for the run.
    const QString path = dir.filePath(QStringLiteral("held.DAT"));
    ASSERT_TRUE(save(*w, path));
    std::promise<void> release;
    // The restore waits on this future, so the test decides how long the load stays in the middle
    // of its run instead of relying on timing.
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the worker's thread sets it while the test's thread polls it.
    std::atomic<bool> entered {false};
    w->restoreState = [&](ScanEngine&, const ScanInfoFile&, QString*) {
        entered = true;
        released.wait();
        return true;
    };
    resetCounters();
    ASSERT_TRUE(w->SetRequest(path, ThreadForSavingScanInfo::kLoad, 0));
    // The second request is made only once the load is known to be inside the restore; made
    // earlier, it could meet a worker that has not got that far.
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    EXPECT_FALSE(w->SetRequest(path, ThreadForSavingScanInfo::kSave, 3, false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(GlobalAppInstance().scan.StopRequested.load()) << "the running load is not stopped";
    // The load has to be let go before the wait for its end, or that wait would run into its time
    // limit. The wait in turn must come before the promise and the flag go out of scope, because
    // the restore refers to them.
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return !w->busy(); }));
}

TEST_F(ScanInfoWorkerTest, ALoadGivesBackEntriesCountersAndTheDriveList)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    fillStore(*s, 250, 5);
    const auto before = entriesOf(*s);
    ScanState& scan = GlobalAppInstance().scan;
    // Taken as plain values now, because the counters are set back to 0 before the load and have
    // to be built up again by it.
    const auto files = scan.FoundFileCount.load(), folders = scan.FoundFolderCount.load();
    const auto bytes = scan.FoundBytes.load();
    auto w = makeWorker(s);
    const QString path = dir.filePath(QStringLiteral("roundtrip.DAT"));
    ASSERT_TRUE(save(*w, path));

    // Another process's view: an empty store and another drive list.
    GlobalApp& app = GlobalAppInstance();
    auto other = std::make_shared<DriveList>();
    other->append(kFixedDisk, 0).disk = DiskRecord {};
    DriveListNode& live = other->append(kVolume, 257);
    // Copied from the current drive while that still points to the old list's volume; the list and
    // the current drive are replaced right below.
    VolumeRecord v = *app.drives.CurrentDrive->volume;
    // Longer than the file's record can hold, so the saved path is only the beginning of this one.
    // The load has to recognise the live volume by it and take over the full path.
    v.rootPath = QStringLiteral("/media/test/DATA-with-a-long-mount-path-the-record-cuts");
    live.volume = v;
    app.drives.list = other;
    app.drives.setCurrentDrive(nullptr, nullptr);
    resetCounters();

    // A new store and a new worker, so nothing of the result can come from the ones that saved it.
    auto fresh = std::make_shared<FoundEntryStore>(app);
    auto loader = makeWorker(fresh);
    Recorder rec(*loader);
    ASSERT_TRUE(load(*loader, path));
    // Exactly one restore in the whole test: the save does not call it, and the load calls it once
    // with the family from the file's header.
    EXPECT_EQ(restoredKinds, std::vector<std::uint8_t> {kFamilyFat});
    EXPECT_FALSE(loader->sourceLost());
    EXPECT_EQ(entriesOf(*fresh), before);
    EXPECT_EQ(scan.FoundFileCount.load(), files);
    EXPECT_EQ(scan.FoundFolderCount.load(), folders);
    EXPECT_EQ(scan.FoundBytes.load(), bytes);
    EXPECT_EQ(scan.FoundEntryCount.load(), 250u);
    EXPECT_EQ(rec.rootShown, std::vector<bool> {true});
    ASSERT_EQ(rec.summaries.size(), 1);
    EXPECT_EQ(scan.ScanFromScanInfo.load(), 1);
    // The saved list is installed with the scanned node current; its mount
    // path is the live one the record had cut.
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->id, 257);
    EXPECT_EQ(app.drives.CurrentDrive->volume->rootPath, live.volume->rootPath);
    // The installed list is a new one made from the file and not the live list with changes; the
    // live list only lends its mount path.
    EXPECT_NE(app.drives.list, other);
    EXPECT_EQ(app.drives.list->size(), 2u);
}

TEST_F(ScanInfoWorkerTest, TheLoadedTotalIsTheScansOwnButNeverMoreThanItsEntries)
{
    // A scan whose total counted a file carved inside another once (100
    // bytes less than the sizes add up to), and one whose header claims more
    // than its entries hold.
    ScanState& scan = GlobalAppInstance().scan;
    // The 36 files hold 14 to 49 bytes, 1134 in all. With -100 the file says 1034 and the load
    // keeps 1034; with 500 it says 1634 and the load falls back to 1134.
    for (const std::int64_t shift : {-100, 500}) {
        SCOPED_TRACE(shift);
        resetCounters();
        auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
        fillStore(*s, 40);
        const std::uint64_t sizes = scan.FoundBytes.load();
        // The sum is unsigned, so adding the negative shift wraps round and comes out as a
        // subtraction of 100.
        scan.FoundBytes = sizes + shift;
        const QString path = dir.filePath(QStringLiteral("total%1.DAT").arg(shift));
        ASSERT_TRUE(save(*makeWorker(s), path));
        resetCounters();
        ASSERT_TRUE(load(*makeWorker(std::make_shared<FoundEntryStore>(GlobalAppInstance())), path));
        EXPECT_EQ(scan.FoundBytes.load(), shift < 0 ? sizes + shift : sizes);
    }
}

TEST_F(ScanInfoWorkerTest, TheScansUnreadableRangesAreSavedAndLoadedBack)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    fillStore(*s, 40);
    ScanState& scan = GlobalAppInstance().scan;
    const auto before = entriesOf(*s);
    // The ranges belong to the process-wide scan state and are not set back by the fixture, so
    // what earlier tests left is removed first.
    scan.Unreadable->clear();
    // The two ranges differ in start, length and kind of error, so a file that kept only the
    // positions would not compare equal.
    scan.Unreadable->add(2048, 16, platform::ReadError::Io);
    scan.Unreadable->add(9000, 1, platform::ReadError::Truncated);
    // A copy by value, since the record itself is cleared and filled with something else before
    // the load.
    const UnreadableRanges saved = *scan.Unreadable;
    auto w = makeWorker(s);
    const QString path = dir.filePath(QStringLiteral("unreadable.DAT"));
    ASSERT_TRUE(save(*w, path));
    const auto onDisk = readScanInfo(testutil::readFile(path));
    ASSERT_TRUE(onDisk.file);
    EXPECT_EQ(onDisk.file->unreadable, saved);

    // A later scan's record is replaced by the loaded one; a file without
    // ranges leaves none.
    scan.Unreadable->clear();
    // A range that is not in the file. If the load added to the record instead of replacing it,
    // this one would still be there.
    scan.Unreadable->add(1, 1);
    resetCounters();
    auto fresh = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    auto loader = makeWorker(fresh);
    ASSERT_TRUE(load(*loader, path));
    EXPECT_EQ(entriesOf(*fresh), before);
    EXPECT_EQ(*scan.Unreadable, saved);

    scan.Unreadable->clear();
    const QString plain = dir.filePath(QStringLiteral("plain.DAT"));
    // Saved from the store that was itself filled by a load, after its ranges were cleared, so
    // this file holds the entries but no ranges.
    ASSERT_TRUE(save(*makeWorker(fresh), plain));
    // Added after the save and before the load: a file without ranges must empty the record and
    // not leave it as it was.
    scan.Unreadable->add(5, 5);
    resetCounters();
    ASSERT_TRUE(load(*makeWorker(std::make_shared<FoundEntryStore>(GlobalAppInstance())), plain));
    EXPECT_TRUE(scan.Unreadable->empty());
}

TEST_F(ScanInfoWorkerTest, LoadProgressStepsEveryHundredEntries)
{
    // A saved FAT scan of the root and 1000 entries: ten "Entries Found",
    // the bar from 1 to 11 against the saved count.
    ScanInfoFile file;
    // The file is built by hand instead of being saved from a store, so the number of records
    // behind the root is exactly 1000.
    file.header.FileSystemKind = kFamilyFat;
    file.header.FoundEntryCount = 1001;
    file.selected = *GlobalAppInstance().drives.CurrentDrive;
    file.entries.push_back({folderRecord(1, 0), QStringLiteral("Root")});
    for (int i = 0; i < 1000; ++i)
        file.entries.push_back({fileRecord(10 + i, 1), QStringLiteral("f%1").arg(i)});
    const QString path = dir.filePath(QStringLiteral("thousand.DAT"));
    ASSERT_TRUE(testutil::writeFile(path, encodeScanInfo(file).bytes));

    auto loader = makeWorker(std::make_shared<FoundEntryStore>(GlobalAppInstance()));
    Recorder rec(*loader);
    ASSERT_TRUE(load(*loader, path));
    QStringList found;
    // Other texts pass through the same signal, among them the empty one that clears the line, so
    // only the counting lines are picked out.
    for (const QString& t : rec.processInfo)
        if (t.endsWith(QStringLiteral(" Entries Found")))
            found << t;
    QStringList expected;
    for (int n = 100; n <= 1000; n += 100)
        expected << QStringLiteral("%1 Entries Found").arg(n + 1 == 101 ? 100 : n);
    EXPECT_EQ(found.size(), 10);
    EXPECT_EQ(rec.loadMax, std::vector<ulong> {1001});
    ASSERT_FALSE(rec.loadProgress.empty());
    EXPECT_EQ(rec.loadProgress.front(), 1u);
    // One step for each hundred of the 1000 records: 1 + 10 = 11, though the maximum told is 1001.
    EXPECT_EQ(rec.loadProgress.back(), 11u);
    EXPECT_EQ(rec.processInfo.last(), QString()) << "the line is cleared at the end";
}

TEST_F(ScanInfoWorkerTest, AStopDuringTheLoadKeepsWhatWasLoaded)
{
    auto s = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    // Far more entries than the 500 at which the stop is asked for, so a load that ignored the
    // stop would end with a clearly different count.
    fillStore(*s, 1200);
    auto w = makeWorker(s);
    const QString path = dir.filePath(QStringLiteral("stop.DAT"));
    ASSERT_TRUE(save(*w, path));
    resetCounters();

    auto fresh = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    auto loader = makeWorker(fresh);
    Recorder rec(*loader);
    // Asked to stop when 500 entries are in: the record being read ends it.
    QObject::connect(loader.get(), &ThreadForSavingScanInfo::ProcessInfo, loader.get(),
                     [](const QString& t) {
                         // Runs in the worker's thread because of the direct connection, so the
                         // flag is set before the worker goes on to the next record. A queued call
                         // would arrive some time later and the count of 500 below would no longer
                         // be exact.
                         if (t.startsWith(QStringLiteral("500 ")))
                             GlobalAppInstance().scan.StopRequested = 1;
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(load(*loader, path));
    // False tells the window that the load was stopped; the loads that run to their end or fail
    // send true.
    EXPECT_EQ(rec.rootShown, std::vector<bool> {false});
    EXPECT_EQ(GlobalAppInstance().scan.FoundEntryCount.load(), 500u);
    EXPECT_EQ(fresh->listSize(), 500u) << "the root and what was read stay";
    EXPECT_FALSE(GlobalAppInstance().scan.StopRequested.load()) << "the stop ends with the run";
}

TEST_F(ScanInfoWorkerTest, DamagedOrMissingFilesAndLostSourcesLeaveAnEmptyResult)
{
    const QString damaged = dir.filePath(QStringLiteral("damaged.DAT"));
    ASSERT_TRUE(testutil::writeFile(damaged, QByteArray(100, 'x')));
    ScanInfoFile file;
    file.header.FileSystemKind = kFamilyFat;
    file.selected = *GlobalAppInstance().drives.CurrentDrive;
    // A complete file that decodes without error. In the "source not found" row only the restore
    // function says no, which sets that case apart from a damaged file.
    file.entries.push_back({folderRecord(1, 0), QStringLiteral("Root")});
    file.entries.push_back({fileRecord(5, 1), QStringLiteral("a")});
    const QString lost = dir.filePath(QStringLiteral("lost.DAT"));
    ASSERT_TRUE(testutil::writeFile(lost, encodeScanInfo(file).bytes));

    // A sound file cut while the load reads it (after its size was taken):
    // a file on a stick pulled out, or written by a second window.
    const QString cut = dir.filePath(QStringLiteral("cut.DAT"));
    ASSERT_TRUE(testutil::writeFile(cut, encodeScanInfo(file).bytes));

    // A negative cutTo means that the file is left alone, which is the default for the rows that
    // do not name it.
    struct Case { const char* what; QString path; bool restores; QString status; qint64 cutTo = -1; };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("none.DAT")), true, QStringLiteral("Error in Scan File")},
        {"damaged", damaged, true, QStringLiteral("Error in Scan File")},
        {"source not found", lost, false, QStringLiteral("connect the disk")},
        {"cut as it is read", cut, true, QStringLiteral("Error in Scan File"), static_cast<qint64>(kBodyOffset) + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled only for the row that cuts its file. It lives until the end of the pass, so it
        // covers that row's load and is gone before the next one.
        std::optional<cutwhileread::Scope> cutting;
        if (c.cutTo >= 0)
            cutting.emplace(cutwhileread::Plan{c.path, 1, c.cutTo, {}});
        resetCounters();
        auto fresh = std::make_shared<FoundEntryStore>(GlobalAppInstance());
        auto loader = makeWorker(fresh);
        loader->restoreState = [&c](ScanEngine&, const ScanInfoFile&, QString* hint) {
            *hint = QStringLiteral("connect the disk");
            return c.restores;
        };
        Recorder rec(*loader);
        ASSERT_TRUE(load(*loader, c.path));
        // Set for each of the four failures, not just for the disk that is not there. The store
        // and the file counter must both be at zero as well, so no half-loaded result is left.
        EXPECT_TRUE(loader->sourceLost());
        EXPECT_EQ(rec.fileStatus, QStringList {c.status});
        EXPECT_EQ(fresh->size(), 0u);
        EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 0u);
        EXPECT_EQ(rec.rootShown, std::vector<bool> {true});
        // Confirms that the cut really took place, so the row does not pass on a failure of some
        // other kind.
        EXPECT_TRUE(!cutting || cutting->acted());
    }
}

TEST_F(ScanInfoWorkerTest, HfsFoldersBeforeTheirParentsArePlacedOnceAfterTheStream)
{
    ScanInfoFile file;
    file.header.FileSystemKind = kFamilyHfsPlus;
    // Counts each record in the file: the root, c, b twice, the orphan, a and the one file.
    file.header.FoundEntryCount = 7;
    file.selected = *GlobalAppInstance().drives.CurrentDrive;
    // The HFS+ root has id 2 and parent 1, unlike the FAT root with id 1; "a" hangs below it by
    // parent id 2.
    file.entries.push_back({folderRecord(2, 1, kEntryHfs), QStringLiteral("Root")});
    // c under b under a, read in the order c, b, a; a second "b" repeats an
    // id, and "orphan" has a parent that never comes.
    file.entries.push_back({folderRecord(30, 20, kEntryHfs), QStringLiteral("c")});
    file.entries.push_back({folderRecord(20, 10, kEntryHfs), QStringLiteral("b")});
    file.entries.push_back({folderRecord(20, 10, kEntryHfs), QStringLiteral("b")});
    file.entries.push_back({folderRecord(40, 99, kEntryHfs), QStringLiteral("orphan")});
    file.entries.push_back({folderRecord(10, 2, kEntryHfs), QStringLiteral("a")});
    // Its folder 30 is the first one in the file but can be placed only after 10 and 20, so this
    // file also depends on the whole chain being resolved.
    file.entries.push_back({fileRecord(50, 30, 7, kEntryHfs), QStringLiteral("deep.txt")});
    const QString path = dir.filePath(QStringLiteral("hfs.DAT"));
    const ScanInfoWriteResult bytes = encodeScanInfo(file);
    ASSERT_TRUE(bytes.ok()) << bytes.error.toStdString();
    ASSERT_TRUE(testutil::writeFile(path, bytes.bytes));

    auto fresh = std::make_shared<FoundEntryStore>(GlobalAppInstance());
    // Attached to the store before the load, so that it sees the tree operations from the first
    // one on.
    storetest::BatchRecorder batches(*fresh);
    auto loader = makeWorker(fresh);
    ASSERT_TRUE(load(*loader, path));
    // Tree operations may still be waiting in the store; flushing them brings the recorder and the
    // node lookup below up to date.
    fresh->flushPending();
    for (std::uint32_t id : {10u, 20u, 30u})
        EXPECT_TRUE(fresh->treeNodeById(id).value_or(0) != 0) << id;
    EXPECT_FALSE(fresh->treeNodeById(40).has_value()) << "a folder whose parent never comes stays out";
    // A multiset and not a set, so a folder placed twice is counted twice and does not vanish
    // among equal names.
    std::multiset<QString> placed;
    for (const TreeOp& op : batches.ops)
        if (op.kind == TreeOp::FolderEntry)
            placed.insert(op.name);
    // Two records in the file have this name and id, so two is the most that can be right; "c" has
    // a single record and must be placed exactly once.
    EXPECT_LE(placed.count(QStringLiteral("b")), 2u);
    EXPECT_EQ(placed.count(QStringLiteral("c")), 1u);
    // Each placed folder is counted once, the root besides.
    EXPECT_EQ(GlobalAppInstance().scan.FoundFolderCount.load(), placed.size() + 1);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 1u);
    // The one child of "c" is deep.txt, so the file found its folder although that was placed
    // late.
    EXPECT_EQ(fresh->childrenOf(30).size(), 1u);
}

// The partly unreadable entries a scan counted, the root, folders and files
// alike, are counted again by a load, for a family whose folders come in
// the order of the file and for one whose folders wait for their parents.
TEST_F(ScanInfoWorkerTest, APartlyUnreadableRootFolderAndFileAreCountedAgain)
{
    for (std::uint8_t fam : {std::uint8_t(kFamilyFat), std::uint8_t(kFamilyHfsPlus)}) {
        SCOPED_TRACE(int(fam));
        // The entries' own file system code has to match the family in the header, so it is chosen
        // along with it.
        const std::uint8_t fs = fam == kFamilyHfsPlus ? kEntryHfs : kEntryFat;
        family = fam;
        ScanInfoFile file;
        file.header.FileSystemKind = fam;
        file.header.FoundEntryCount = 5;
        file.selected = *GlobalAppInstance().drives.CurrentDrive;
        // The parent is given as rootId - 1, which makes 1 for the HFS+ root and 0 for the FAT
        // root, the same pairs the other tests use.
        const std::uint32_t rootId = fam == kFamilyHfsPlus ? 2 : 1;
        FoundEntryRecord root = folderRecord(rootId, rootId - 1, fs);
        root.flags |= kEntryPartlyUnreadable;
        FoundEntryRecord broken = folderRecord(10, rootId, fs);
        broken.flags |= kEntryPartlyUnreadable;
        FoundEntryRecord whole = folderRecord(11, rootId, fs);
        // The marked file lies in the marked folder and the unmarked file in the unmarked one.
        // Each is counted for its own flag: three marks in the file give 3.
        FoundEntryRecord cut = fileRecord(50, 10, 7, fs);
        cut.flags |= kEntryPartlyUnreadable;
        FoundEntryRecord fine = fileRecord(51, 11, 9, fs);
        file.entries = {{root, QStringLiteral("Root")}, {broken, QStringLiteral("broken")},
                        {whole, QStringLiteral("whole")}, {cut, QStringLiteral("cut.txt")},
                        {fine, QStringLiteral("fine.txt")}};
        const QString path = dir.filePath(QStringLiteral("unreadable-%1.DAT").arg(fam));
        const ScanInfoWriteResult bytes = encodeScanInfo(file);
        ASSERT_TRUE(bytes.ok()) << bytes.error.toStdString();
        ASSERT_TRUE(testutil::writeFile(path, bytes.bytes));

        // A value no load of this file could produce. The count must start again at 0; adding to
        // what was there would give 102.
        GlobalAppInstance().scan.PartlyUnreadableCount = 99;
        auto loader = makeWorker(std::make_shared<FoundEntryStore>(GlobalAppInstance()));
        ASSERT_TRUE(load(*loader, path));
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 3u);
        EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 2u);
        // The second family runs in the same process state, so the found counters start from 0
        // again for it.
        resetCounters();
    }
}

TEST_F(ScanInfoWorkerTest, ADiskThatNowHasAnotherNumberIsTheOneReadAfterTheLoad)
{
    // Saved: the scanned volume lies on disk 0x80, model M1 serial S1.
    auto identityDisk = [](DriveList& list, std::uint8_t number, const char* model, const char* serial) {
        // The number serves as node id and as drive number, so a disk that changes its number also
        // changes its node id in the list. Only model and serial stay with it.
        DriveListNode& disk = list.append(kFixedDisk, number);
        DiskRecord d;
        d.driveNumber = number;
        DiskIdentityRecord id;
        id.model = model;
        id.serial = serial;
        d.identity = id;
        disk.disk = d;
    };
    ScanInfoFile file;
    file.header.FileSystemKind = kFamilyFat;
    // The header names the disk in two ways, by its number at the time of the scan and by model
    // and serial. After the swap the two point to different disks, and the identity has to win.
    file.header.DriveNumber = 0x80;
    file.header.NodeKind = kVolume;
    file.header.DiskModel = "M1";
    file.header.DiskSerial = "S1";
    DriveList saved;
    identityDisk(saved, 0x80, "M1", "S1");
    identityDisk(saved, 0x81, "M2", "S2");
    DriveListNode& volume = saved.append(kVolume, 257);
    VolumeRecord v;
    v.diskId = 0x80;
    v.fsFamily = kFamilyFat;
    volume.volume = v;
    // The nodes are copied in list order, and the selected node below is a copy as well, so the
    // file does not depend on the saved list any more.
    saved.forEach([&file](const DriveListNode& n) { file.drives.push_back({n}); });
    file.selected = volume;
    file.entries.push_back({folderRecord(1, 0), QStringLiteral("Root")});
    const QString path = dir.filePath(QStringLiteral("swapped.DAT"));
    const ScanInfoWriteResult bytes = encodeScanInfo(file);
    ASSERT_TRUE(bytes.ok()) << bytes.error.toStdString();
    ASSERT_TRUE(testutil::writeFile(path, bytes.bytes));

    // Now the two disks enumerate the other way round.
    auto live = std::make_shared<DriveList>();
    identityDisk(*live, 0x80, "M2", "S2");
    identityDisk(*live, 0x81, "M1", "S1");
    GlobalAppInstance().drives.list = live;
    auto loader = makeWorker(std::make_shared<FoundEntryStore>(GlobalAppInstance()));
    ASSERT_TRUE(load(*loader, path));
    const DriveListNode* current = GlobalAppInstance().drives.CurrentDrive;
    ASSERT_NE(current, nullptr);
    // The header's M1 and S1 match the live disk 0x81, so the volume's disk id goes from 0x80 to
    // 0x81. Left at 0x80, it would have the data read from disk M2.
    EXPECT_EQ(current->volume->diskId, 0x81) << "the disk with the saved model and serial";
    std::map<QByteArray, std::uint8_t> numbers;
    GlobalAppInstance().drives.list->forEach([&numbers](const DriveListNode& n) {
        // The volume node has no disk record and is passed over. Both disks of the installed list
        // must carry their live numbers, M2 as well, or two of them would claim 0x81.
        if (n.disk && n.disk->identity)
            numbers[n.disk->identity->model] = n.disk->driveNumber;
    });
    EXPECT_EQ(numbers, (std::map<QByteArray, std::uint8_t> {{"M1", 0x81}, {"M2", 0x80}}));
}

// The family a save takes from the scanned node: a volume's, FAT for a
// volume of no recognised file system (kind 15, which the FAT engine scans),
// and none for a node that carries no volume.
TEST(ScanInfoWorkerFamily, EveryScannedVolumeKindHasTheFamilyOfItsRecord)
{
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t fsCode;
        std::uint8_t fsFamily;
        // Whether the node gets its volume record at all; fsCode and fsFamily have no effect when
        // this is false.
        bool volume;
        std::uint8_t family;
    };
    // The second and the last row have the same kind and codes and differ only in the record: with
    // it, family 0 turns into FAT, without it the answer is 0. The kind alone is therefore not
    // enough to choose FAT.
    const Case cases[] = {
        {"NTFS volume", kVolume, kFsNtfs, kFamilyNtfs, true, kFamilyNtfs},
        {"volume of no file system", kRawVolume, kFsRaw, 0, true, kFamilyFat},
        {"ext partition", kExtPartition, 0, kFamilyExt, true, kFamilyExt},
        {"whole disk", kFixedDisk, 0, 0, false, 0},
        {"volume kind without its record", kRawVolume, kFsRaw, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveList list;
        DriveListNode& node = list.append(c.kind, 1);
        if (c.volume) {
            VolumeRecord v;
            v.fsCode = c.fsCode;
            v.fsFamily = c.fsFamily;
            node.volume = v;
        }
        // Called on the class without a worker, since the answer depends only on the node.
        EXPECT_EQ(ThreadForSavingScanInfo::FamilyOfNode(&node), c.family);
    }
}
