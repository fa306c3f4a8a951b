// An engine added by nothing but its row: a tiny file system of this test's
// own ("TINYFS", one table in the first sector) gets a row in the engine
// table, and the results window's scan start and worker, its date column,
// type view and marking, the creation of the process-wide engines, the
// saving thread and scanprobe's listing reach it with no other edit.
#include "engines/registry/engine_table.h"

#include "core/date_time.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "core/sector_access.h"
#include "engines/common/scan_engine.h"
#include "platform/block_device_providers.h"
#include "platform/settings_store.h"
#include "preview/preview_images.h"
#include "results/file_list.h"
#include "results/marking_control.h"
#include "results/preview_extraction.h"
#include "results/preview_thread.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "found/type_folders.h"
#include "results/type_view.h"
#include "tests/support/test_util.h"
#include "tests/tools/made_up_file_system.h"
#include "tests/tools/scan_mode.h"
#include "widgets/notices.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/tests/settings_fixture.h"
#include "widgets/tests/widget_fixture.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimeZone>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The tiny file system. Sector 0: "TINYFS  " at offset 3, the entry count
// (u32) at 16, and from 32 on up to 7 entries of 64 bytes: name (40 bytes,
// UTF-8, zero-padded), size (u32), first sector (u32), parent (u32: 0 the
// root, else the 1-based index of a folder entry), folder flag (u32) and the
// modification time as a FILETIME (u64). File data lies in whole sectors.
constexpr std::uint8_t kTinyFamily = 0x40;
// Listed in the row's fsCodes, so the row can be found by this code while the volume's family is
// still undecided.
constexpr std::uint8_t kTinyFsCode = 0x40;
// The codes the engine reports with and its entries carry: no built-in
// row's, so that the store and the type folders meet them as unknown codes.
constexpr int kTinyScannerCode = 0x40;
constexpr std::uint8_t kTinyEntryCode = 0x40;
// 40 bytes of name, four u32 fields at 40, 44, 48 and 52, and the u64 time at 56 make 64.
constexpr int kTinyEntryBytes = 64;
// The table starts at byte 32, so seven entries end at 32 + 7 * 64 = 480; an eighth would end at
// 544, past the 512-byte sector.
constexpr std::uint32_t kTinyMaxEntries = 7;

// One entry to be written by makeTinyImage. The parent is the 1-based position in the list of
// entries, so 1 means the first entry and 0 the top folder.
struct TinyEntry {
    QByteArray name;
    QByteArray data;   // files only
    std::uint32_t parent = 0;
    bool folder = false;
};

using madeupfs::get;
using madeupfs::put;
using madeupfs::waitFor;

// FILETIME counts 100-nanosecond steps from 1601. 11644473600 is the number of seconds from there
// to 1970, and each second holds ten million steps. Fractions of a second are dropped.
std::uint64_t filetimeOf(const QDateTime& t)
{
    return (static_cast<std::uint64_t>(t.toSecsSinceEpoch()) + 11644473600ull) * 10000000ull;
}

// Whole seconds in UTC, so the value survives the trip through filetimeOf and back unchanged and
// can be compared for equality with a saved file's time.
const QDateTime kModified(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc());

// Builds the image in one pass: each entry's table slot is filled, then its data is appended as
// whole sectors. The caller keeps to seven entries and to names of at most 40 bytes. For kEntries,
// docs takes no sector, hello.txt takes sector 1 and top.bin sectors 2 and 3; with the table and
// the last empty sector that makes 5 sectors, 2560 bytes.
QByteArray makeTinyImage(const std::vector<TinyEntry>& entries)
{
    QByteArray image(512, '\0');
    std::memcpy(image.data() + 3, "TINYFS  ", 8);
    put<std::uint32_t>(image, 16, static_cast<std::uint32_t>(entries.size()));
    std::uint32_t nextSector = 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TinyEntry& e = entries[i];
        const int at = 32 + static_cast<int>(i) * kTinyEntryBytes;
        // The address is taken anew from image.data() for each entry, because appending file data
        // below can move the buffer. The sector is zero-filled, so a shorter name is already
        // padded.
        std::memcpy(image.data() + at, e.name.constData(), static_cast<std::size_t>(e.name.size()));
        put<std::uint32_t>(image, at + 40, static_cast<std::uint32_t>(e.data.size()));
        // A folder has no data and does not advance nextSector, so docs and hello.txt both carry
        // sector 1.
        put<std::uint32_t>(image, at + 44, nextSector);
        put<std::uint32_t>(image, at + 48, e.parent);
        put<std::uint32_t>(image, at + 52, e.folder ? 1 : 0);
        put<std::uint64_t>(image, at + 56, filetimeOf(kModified));
        QByteArray data = e.data;
        // Rounds up to whole sectors: 0 stays 0, 24 becomes 512 and 703 becomes 1024. The table
        // keeps the true size, so readers can cut the padding off.
        data.resize((data.size() + 511) / 512 * 512, '\0');
        image += data;
        nextSector += static_cast<std::uint32_t>(data.size() / 512);
    }
    image.resize(image.size() + 512, '\0');
    return image;
}

// The engine: reads the table through the sector entry point, as every
// engine does, and reports one entry per row of it.
class TinyFsEngine : public ScanEngine {
public:
    // Once the flag is cleared, scanning and streaming do nothing until AttachSource sets it
    // again.
    void Reset() override { m_attached = false; }
    void Init() override { ClearFoundCounters(); }
    // Takes the source from the process-wide current drive, so a volume must be chosen before the
    // scan starts. The signature is not checked here; that is the row's probe.
    void AttachSource(bool) override
    {
        const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
        if (!node || !node->volume)
            return;
        m_drive = static_cast<DriveId>(node->volume->diskId);
        // An image volume is read from sector 0 of its source, whatever start sector its record
        // holds.
        m_start = node->kind == kImageVolume ? 0 : node->volume->startSector;
        m_attached = true;
    }
    // Reads the table sector once and reports its entries in table order on the calling thread. A
    // failed read reports nothing, and a stop request is noticed between two entries.
    void QuickScan() override
    {
        std::uint8_t table[512];
        if (!m_attached || !ReadSectors(m_drive, m_start, table, sizeof table))
            return;
        // The count comes from the disk, so it is capped to keep every offset below inside the
        // 512-byte buffer.
        const std::uint32_t count = std::min(get<std::uint32_t>(table, 16), kTinyMaxEntries);
        for (std::uint32_t i = 0; i < count && !StopRequested(); ++i) {
            const int at = 32 + static_cast<int>(i) * kTinyEntryBytes;
            FoundEntryRecord r{};
            // Ids follow the table position from 2 on, which lets a 1-based parent index p be
            // turned into an id as 1 + p.
            r.id = 2 + i;
            const std::uint32_t parent = get<std::uint32_t>(table, at + 48);
            // For hello.txt the stored parent 1 gives id 2, which is the id docs got at i = 0. An
            // index beyond the count becomes 0 and so lands under the root, by the row's
            // rootParentIds.
            r.parentId = parent == 0 || parent > count ? 0 : 1 + parent;
            r.attributes = get<std::uint32_t>(table, at + 52) ? kAttrFolder : 0x20;
            r.size = r.attributes == kAttrFolder ? 0 : get<std::uint32_t>(table, at + 40);
            // Counted from the start of the volume; StreamFoundFile adds m_start when it reads the
            // data.
            r.startLocation = get<std::uint32_t>(table, at + 44);
            r.modifyTime = get<std::uint64_t>(table, at + 56);
            r.fsCode = kTinyEntryCode;
            const char* name = reinterpret_cast<const char*>(table + at);
            // A name that fills all 40 bytes has no closing zero, so its length is bounded by
            // strnlen.
            ReportEntry(r, QString::fromUtf8(name, static_cast<qsizetype>(strnlen(name, 40))), count);
        }
    }
    // There is nothing beyond the table to search, so a deep scan reports the same entries.
    void DeepScan() override { QuickScan(); }
    int scannerCode() const override { return kTinyScannerCode; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootFat; }
    // Reads by the start and size kept in the found entry, without going back to the table. When
    // not attached it returns a default status and writes nothing.
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override
    {
        if (!m_attached)
            return {};
        return madeupfs::streamSectors(m_drive, m_start + entry.startLocation, entry.size, write);
    }

private:
    DriveId m_drive = 0;
    std::uint64_t m_start = 0;
    bool m_attached = false;
};

// The slot the row's engine and use functions read and set. It is an owning raw pointer: setting
// it through use does not delete the engine held before, so whoever replaces or clears it has to
// do that. TearDown deletes what a test leaves here.
ScanEngine* g_tinyEngine = nullptr;

// Returns a fresh row on each call, so a test can switch rules off in its own copy without
// touching the registered one.
engines::EngineRow tinyRow()
{
    engines::EngineRow row;
    row.name = "TinyFS";
    row.scannerCode = kTinyScannerCode;
    row.family = kTinyFamily;
    row.fsCodes = {kTinyFsCode};
    row.rootId = ReservedFolderId::kRootFat;
    // Compares bytes 3 to 10, the two closing spaces of the signature included.
    row.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "TINYFS  ", 8) == 0; };
    row.make = []() -> std::unique_ptr<ScanEngine> { return std::make_unique<TinyFsEngine>(); };
    row.engine = [] { return g_tinyEngine; };
    row.use = [](ScanEngine* e) { g_tinyEngine = e; };
    row.quickOrder = engines::QuickScanOrder::AttachStopScan;
    // The date a saved file gets; the results window's date column goes by listTime below instead.
    row.modifyTime = [](std::uint64_t t, std::uint64_t) { return engines::FiletimeToDateTime(t); };
    row.entryCode = kTinyEntryCode;
    // With this set, an entry of another code filed under the root still counts as part of the
    // shown volume when marking.
    row.rootHoldsVolume = true;
    // Entries of the top folder come with parent 0: the store files them
    // under the root.
    row.rootParentIds = {0};
    row.previewsWhileScanning = true;
    // The stored time is one 64-bit value, handed on as its low and high 32-bit halves. The second
    // time and the code play no part.
    row.listTime = [](std::uint64_t t, std::uint64_t, std::uint8_t, SystemTime& shown) {
        return NtfsTimeToSystemTime(shown, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t >> 32));
    };
    return row;
}

// The order matters: hello.txt names docs by its position 1, and the tests fetch the file contents
// as kEntries[1] and kEntries[2]. The sizes are 24 and 703 bytes.
const std::vector<TinyEntry> kEntries = {
    {"docs", {}, 0, true},
    {"hello.txt", "hello, tiny file system\n", 1, false},
    {"top.bin", QByteArray(700, 'x') + "end", 0, false},
};

} // namespace

// Gives each test an image on disk and a registered row, but neither an engine nor a current
// drive. A test that opens the results window calls chooseVolume itself, and one that scans there
// also puts an engine into g_tinyEngine first.
class EngineRowTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        ASSERT_TRUE(dir.isValid());
        image = dir.filePath(QStringLiteral("tiny.img"));
        testutil::writeFile(image, makeTinyImage(kEntries));
        GlobalApp& app = GlobalAppInstance();
        // Set before the extension list is built, because the list is made from the categories
        // held in app.scan.
        app.scan.RecoverAllTypes = 1;
        app.scan.LocationMode = 0;
        BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                                   recoveryCategoryLists());
        row = std::make_unique<engines::ScopedEngineRow>(tinyRow());
    }
    // Takes things down in order of use: the window and its scan worker first, then the engine
    // they read through, then the row that points at the engine's slot.
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        if (ScanResults* w = app.pages.ResultWindow.get()) {
            // The scan runs on a worker that uses the window and the engine, so it must have ended
            // before either is deleted.
            w->StopAndWaitForScan();
            delete w;
        }
        // Objects given to deleteLater are destroyed now, while the drive, the engine and the row
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.drives.setCurrentDrive(nullptr, nullptr);
        delete g_tinyEngine;
        g_tinyEngine = nullptr;
        // A test may have dropped the row already; resetting an empty pointer does nothing.
        row.reset();
        settings.reset();
        WidgetTest::TearDown();
    }

    // The image as volume slot 0 and the current drive, as scanprobe
    // presents an image.
    void chooseVolume(std::uint8_t fsCode, std::uint8_t family)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        // Slot 0 is the same number as volume.diskId below; through it the engine's sector reads
        // reach the image file.
        provider->bindVolumeSlot(0, image);
        platform::installBlockDeviceProvider(std::move(provider));
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
        VolumeRecord volume;
        volume.diskId = 0;
        // Measured from the file as it is now, so a test that rewrites the image must do so before
        // calling this. The 2560 bytes of the standard image give 5 sectors and an inclusive end
        // sector of 4.
        volume.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        volume.endSector = volume.sectorCount - 1;
        volume.fsCode = fsCode;
        volume.fsFamily = family;
        node.volume = volume;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
    }

    // Runs scanprobe's scan mode inside this process and returns what it printed, after checking
    // the exit code.
    QByteArray runScanprobe(const QStringList& args, int expectedRc = 0)
    {
        QTemporaryFile out;
        EXPECT_TRUE(out.open());
        // scanMode writes to a C stream, so the temporary file is opened a second time by name.
        // The first handle stays at the beginning, and readAll therefore returns the whole output.
        std::FILE* f = std::fopen(out.fileName().toLocal8Bit().constData(), "w");
        EXPECT_NE(f, nullptr);
        const int rc = scanprobe::scanMode(args, f);
        // Closing flushes the stream's buffer; reading before this could miss the end of the
        // output.
        std::fclose(f);
        EXPECT_EQ(rc, expectedRc);
        return out.readAll();
    }

    ScanResults* newWindow()
    {
        RecreateScanResultsPage(&page);
        ScanResults* w = GlobalAppInstance().pages.ResultWindow.get();
        // Set before the scan is started, so that a refusal is collected in notices, where the
        // test can compare it.
        w->seams().showNotice = [this](const QString& text) { notices << text; };
        w->setRelayInterval(0);
        return w;
    }

    QTemporaryDir dir;
    QString image;
    QObject page;
    QStringList notices;
    std::unique_ptr<ScopedSettings> settings;
    std::unique_ptr<engines::ScopedEngineRow> row;
};

TEST_F(EngineRowTest, TheRowIsInTheTableAndItsEngineIsCreatedWithTheOthers)
{
    // The lookups return pointers to the registered row itself, so comparing addresses shows that
    // this row was found and not an equal copy.
    EXPECT_EQ(engines::rowForFamily(kTinyFamily), &row->row());
    EXPECT_EQ(engines::rowForVolume(kTinyFsCode, kFamilyUndecided), &row->row());
    // The row is named TinyFS; the lookup by name ignores case.
    EXPECT_EQ(engines::rowByName(QStringLiteral("tinyfs")), &row->row());
    QByteArray start = makeTinyImage(kEntries);
    // The probe takes a bare pointer without a length, so the buffer is filled up with zeros to at
    // least kProbeBytes.
    if (start.size() < static_cast<qsizetype>(engines::kProbeBytes))
        start.append(QByteArray(static_cast<qsizetype>(engines::kProbeBytes) - start.size(), '\0'));
    // Exactly one match: no other row's probe accepts this image either.
    EXPECT_EQ(engines::probeVolumeStart(reinterpret_cast<const std::uint8_t*>(start.constData())),
              std::vector<const engines::EngineRow*>{&row->row()});
    // What the home page does at start: every row's engine in the process.
    GlobalApp& app = GlobalAppInstance();
    // Empty beforehand, so that the check after createProcessEngines shows the call filled it.
    ASSERT_EQ(app.pages.NtfsScanner.object(), nullptr);
    engines::createProcessEngines();
    EXPECT_NE(g_tinyEngine, nullptr);
    EXPECT_NE(dynamic_cast<TinyFsEngine*>(g_tinyEngine), nullptr);
    EXPECT_NE(app.pages.NtfsScanner.object(), nullptr);
    // The other rows' engines would outlive this test, so they are deleted and their slots
    // cleared. This row's engine is left to TearDown; deleting it here without clearing the slot
    // would free it twice.
    for (const engines::EngineRow* r : engines::engineRows()) {
        if (r == &row->row())
            continue;
        delete r->engine();
        r->use(nullptr);
    }
}

TEST_F(EngineRowTest, ScanprobeListsExtractsAndRecoversThroughTheRow)
{
    const QByteArray listing = runScanprobe({image});
    EXPECT_EQ(listing, QByteArray("D\t0\t0\tdocs\t0\n"
                                  "F\t0\t24\tdocs/hello.txt\t0\n"
                                  "F\t0\t703\ttop.bin\t0\n"));
    // The same by name.
    EXPECT_EQ(runScanprobe({QStringLiteral("--engine"), QStringLiteral("TinyFS"), image}), listing);

    const QString extracted = dir.filePath(QStringLiteral("extracted"));
    runScanprobe({QStringLiteral("--extract"), extracted, image});
    EXPECT_EQ(testutil::readFile(QDir(extracted).filePath(QStringLiteral("docs/hello.txt"))), kEntries[1].data);
    // The 703 bytes end 191 bytes into their second sector, so equality also shows that the zero
    // padding is not written out.
    EXPECT_EQ(testutil::readFile(QDir(extracted).filePath(QStringLiteral("top.bin"))), kEntries[2].data);
}

TEST_F(EngineRowTest, TheSavingThreadSavesThroughTheRowsEngineWithTheRowsTimeRule)
{
    // Not on the file system that holds the image: that destination is refused.
    QTemporaryDir savedDir{QStringLiteral("/dev/shm/qdr-engine-row-XXXXXX")};
    ASSERT_TRUE(savedDir.isValid());
    const QString saved = savedDir.path();
    const QByteArray out = runScanprobe({QStringLiteral("--recover"), saved, image});
    // The two files are counted; the folder docs is not.
    EXPECT_TRUE(out.contains("saved 2\nfailed 0\n")) << out.constData();
    QString hello;
    // The file is searched for by name at any depth, so the test does not depend on the folders
    // the saving thread creates.
    QDirIterator it(saved, {QStringLiteral("hello.txt")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
        hello = it.next();
    ASSERT_FALSE(hello.isEmpty()) << out.constData();
    EXPECT_EQ(testutil::readFile(hello), kEntries[1].data);
    // The time has gone from the table's FILETIME through the row's modifyTime to the saved file.
    EXPECT_EQ(QFileInfo(hello).lastModified().toUTC(), kModified);
    EXPECT_EQ(g_tinyEngine, nullptr) << "the row's engine slot is given back";
}

TEST_F(EngineRowTest, TheResultsWindowStartsTheScanOnTheRowsWorker)
{
    // The window scans with the engine found in the row's slot, so it is put there before
    // StartSourceScan.
    g_tinyEngine = new TinyFsEngine;
    g_tinyEngine->setSwitchNoticeDelay(0);
    chooseVolume(kTinyFsCode, kTinyFamily);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    // The scan runs on a worker; once it has ended, processEvents delivers what it queued for this
    // thread.
    ASSERT_TRUE(waitFor([&] { return !w->scanRunning(); }));
    QCoreApplication::processEvents();
    const ScanState& s = GlobalAppInstance().scan;
    // Folders are counted apart from files, so three entries give two files and 24 + 703 bytes.
    EXPECT_EQ(s.FoundFileCount.load(), 2u);
    EXPECT_EQ(s.FoundBytes.load(), 24u + 703u);
    const std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(GlobalAppInstance());
    std::vector<FoundEntryHandle*> found;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
        // The store holds the root as an entry of its own, which the engine never reported.
        if (r.id != ReservedFolderId::kRootFat)
            found.push_back(h);
    });
    QStringList names;
    for (FoundEntryHandle* h : found)
        names << store->nameOf(h);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("docs"), QStringLiteral("hello.txt"), QStringLiteral("top.bin")}));
    // The type view files a text by its type, in the block of the whole
    // result that a quick scan numbers every entry code's types in.
    const std::optional<TypeFolderId> text = builtinTypeFolderId(QStringLiteral("TXT"), TypeFolderFamily::Common);
    ASSERT_TRUE(text.has_value());
    QStringList typed;
    for (FoundEntryHandle* h : store->filesInTypeFolder(*text))
        typed << store->nameOf(h);
    EXPECT_EQ(typed, QStringList{QStringLiteral("hello.txt")});
}

TEST_F(EngineRowTest, TheResultsWindowShowsTheRowsDatesTypeRootAndMarks)
{
    g_tinyEngine = new TinyFsEngine;
    g_tinyEngine->setSwitchNoticeDelay(0);
    chooseVolume(kTinyFsCode, kTinyFamily);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    ASSERT_TRUE(waitFor([&] { return !w->scanRunning(); }));
    QCoreApplication::processEvents();
    const GlobalApp& app = GlobalAppInstance();
    ASSERT_EQ(filelist::SourceFsKind(app), kTinyFamily);
    const std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(GlobalAppInstance());
    // Works the dates out anew on each call from the stored records, so the same scan result shows
    // different dates as the registered row changes below.
    const auto modifiedTexts = [&] {
        QStringList texts;
        store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
            if (r.id != ReservedFolderId::kRootFat)
                texts << filelist::EntryDates(h->record, filelist::SourceFsKind(app)).modified.text;
        });
        return texts;
    };
    // The row's rules, then the same family by a row without them.
    struct Case {
        const char* what;
        bool rules;
        QString date;
        std::uint8_t rootCode;
        bool otherCodeBelongs;
    } cases[] = {
        {"the row's rules", true, QStringLiteral("Mar 04, 2021 05:06 AM"), kTinyEntryCode, true},
        {"a row without them", false, QString(), 0, false},
    };
    for (const Case& c : cases) {
        // A second row for the same family is registered over the fixture's for one turn of the
        // loop. In the second case the dates vanish although the fixture's row still has its
        // rules, so the newer row is the one in force.
        engines::EngineRow shadow = tinyRow();
        if (!c.rules) {
            shadow.entryCode = 0;
            shadow.rootHoldsVolume = false;
            shadow.listTime = nullptr;
        }
        // The list of three stands for docs, hello.txt and top.bin, which all carry kModified.
        engines::ScopedEngineRow scoped(shadow);
        // The date column: every entry's modification time, by the row.
        EXPECT_EQ(modifiedTexts(), QStringList(3, c.date)) << c.what;
        // The type view's root: the row's root and entry code.
        const typeview::SourceRoot root = typeview::SourceRootOf(app);
        EXPECT_EQ(root.id, ReservedFolderId::kRootFat) << c.what;
        EXPECT_EQ(root.fsCode, c.rootCode) << c.what;
        // Marking: an entry of another code filed under the root belongs to
        // the shown volume when the row's root holds all of it.
        EXPECT_EQ(results::Marking::belongsToShownFileSystem(app, ReservedFolderId::kRootFat, kTinyEntryCode, kEntryNtfs),
                  c.otherCodeBelongs)
            << c.what;
        // An entry whose code equals the shown one belongs to the volume under any parent, here 7,
        // with or without the row's rules.
        EXPECT_TRUE(results::Marking::belongsToShownFileSystem(app, 7, kTinyEntryCode, kTinyEntryCode)) << c.what;
    }
}

TEST_F(EngineRowTest, AFamilyWithoutARowIsRefusedAtTheStart)
{
    // The same volume once its row is gone.
    row.reset();
    chooseVolume(kTinyFsCode, kTinyFamily);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    EXPECT_EQ(notices, QStringList{QStringLiteral("This source cannot be scanned.")});
    // Checked directly after the call without waiting: the refusal comes before any worker is
    // started.
    EXPECT_FALSE(w->scanRunning());
}

TEST_F(EngineRowTest, PreviewsReadTheRowsFilesThroughItsEngine)
{
    QDR_REQUIRE_TOOL("convert");
    // A picture by ImageMagick, and a text file.
    const QString png = dir.filePath(QStringLiteral("magick.png"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("convert"),
                            {QStringLiteral("-size"), QStringLiteral("60x40"), QStringLiteral("gradient:#d03020-#2040c0"),
                             png},
                            &out),
              0)
        << out.constData();
    const std::vector<TinyEntry> entries = {
        {"pic.png", testutil::readFile(png), 0, false},
        {"notes.txt", QByteArray(1500, 'n') + "end", 0, false},
    };
    // Replaces the image written in SetUp. This has to precede chooseVolume, which takes the
    // sector count from the file's size.
    testutil::writeFile(image, makeTinyImage(entries));
    // Every photo the scan finds is asked for while it runs.
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    platform::settings().setProductValue(QStringLiteral("PreviewCount"), 1);
    g_tinyEngine = new TinyFsEngine;
    g_tinyEngine->setSwitchNoticeDelay(0);
    chooseVolume(kTinyFsCode, kTinyFamily);
    ScanResults* w = newWindow();
    auto clock = std::make_shared<std::atomic<int>>(0);
    // Each reading moves the clock on by 1000 and wraps at 3,000,000, so time as the store sees it
    // passes with its calls and not with the speed of the machine. The lambda shares ownership of
    // the counter, which therefore lives as long as the clock is installed.
    GlobalAppInstance().store.FoundEntries->setClock([clock] { return clock->fetch_add(1000) % 3'000'000; });
    std::vector<QImage> running;
    // Queued with the window as context, so the images are added on the window's thread and the
    // vector needs no lock.
    QObject::connect(
        w->previewPane().runningPreview(), &QPreviewThread::SetPixmap, w, [&running](const QImage& i) { running.push_back(i); },
        Qt::QueuedConnection);
    w->StartSourceScan();
    // The scan can end while the last picture is still being read, so both have to be idle. The
    // processEvents call after the wait then delivers pictures still queued.
    ASSERT_TRUE(waitFor([&] { return !w->scanRunning() && !w->previewPane().runningPreview()->previewRunning(); }));
    w->previewPane().runningPreview()->wait();
    QCoreApplication::processEvents();

    QImageReader reader(png);
    const QImage original = reader.read();
    ASSERT_FALSE(original.isNull());
    ASSERT_FALSE(running.empty()) << "the scan's photo is shown while it runs, read by the row's engine";
    // Both sides are brought to one format first, so the comparison is about the pixels and not
    // about how each image is stored.
    EXPECT_TRUE(running.front().convertToFormat(QImage::Format_ARGB32) ==
                original.convertToFormat(QImage::Format_ARGB32));

    // The file list's selection shows the picture, copied on the preview
    // worker through the row's engine.
    EXPECT_EQ(results::PreviewExtraction::SourceRow(GlobalAppInstance()), &row->row());
    // The file list is filled in steps after the scan; looking for the item earlier could miss it.
    ASSERT_TRUE(waitFor([&] { return !w->listFill().running(); }));
    QTreeWidgetItem* pic = nullptr;
    for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
        if (w->panes().fileList()->topLevelItem(i)->text(0) == QStringLiteral("pic.png"))
            pic = w->panes().fileList()->topLevelItem(i);
    ASSERT_NE(pic, nullptr);
    w->panes().fileList()->setCurrentItem(pic, 0, QItemSelectionModel::ClearAndSelect);
    // Selecting the item starts a copy on a worker; the label is read once that is done and its
    // result delivered.
    ASSERT_TRUE(waitFor([&] { return !w->selectedPreview().extraction().documents().busy(); }));
    QCoreApplication::processEvents();
    const QImage pane = w->previewPane().label()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The expected picture gets the same size limit and the same passage through QPixmap as the
    // one in the label, so both have undergone the same conversions.
    EXPECT_TRUE(pane == QPixmap::fromImage(preview::PreviewSizeLimit(original, GlobalAppInstance().ui.DpiScale)).toImage().convertToFormat(
                            QImage::Format_ARGB32));

    // The window's reader gives the file's bytes, whole and capped.
    const std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(GlobalAppInstance());
    // Keeps a copy of the record and the name, which stays usable after the walk over the store
    // has ended.
    std::optional<FoundEntrySnapshot> notes;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
        if (h->name() == QStringLiteral("notes.txt"))
            notes = FoundEntrySnapshot{r, h->name()};
    });
    ASSERT_TRUE(notes.has_value());
    // The whole file of 1500 + 3 bytes, a cap at exactly one sector, and a cap of nothing, which
    // still has to give a created, complete and empty file.
    for (const std::uint64_t count : {std::uint64_t{1503}, std::uint64_t{512}, std::uint64_t{0}}) {
        SCOPED_TRACE(count);
        const results::PreviewExtraction::Reader read = w->selectedPreview().extraction().readerFor(*notes, count, notes->name);
        ASSERT_TRUE(read);
        const preview::Extraction x = read(preview::ReaderHooks{});
        EXPECT_TRUE(x.created);
        EXPECT_TRUE(x.complete);
        EXPECT_EQ(testutil::readFile(x.path), entries[1].data.left(static_cast<qsizetype>(count)));
        // Each reader leaves its copy on disk, so the test removes it after comparing.
        QFile::remove(x.path);
    }
}
