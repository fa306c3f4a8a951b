// A file system of this test's own ("NOTEFS") added by its engine row alone
// is saved as a scan-information file, loaded back into a fresh engine and
// store, and its files are saved from the loaded result: the row's capture
// and restore keep the engine's state, its save route and recovered names
// decide how its files are written, and its time rule dates them. Nothing
// above the engines knows the file system.
#include "engines/registry/engine_table.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/sector_access.h"
#include "engines/common/scan_engine.h"
#include "platform/block_device.h"
#include "platform/block_device_providers.h"
#include "found/found_entry_store.h"
#include "found/tests/store_test_support.h"
#include "saving/saving_questions.h"
#include "saving/tests/save_everything.h"
#include "engines/common/engine_restore.h"
#include "engines/common/scan_info_file.h"
#include "scaninfo/scan_info_worker.h"
#include "tests/support/test_util.h"
#include "tests/tools/made_up_file_system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

// The file system. Sector 0: "NOTEFS  " at offset 3, the sector of the
// note table (u32) at 16 and the number of notes (u32) at 20. The table
// holds up to 8 notes of 64 bytes: name (40 bytes, UTF-8, zero-padded),
// size (u32), first data sector (u32) and the time of the last change
// (u64, seconds since 1970, UTC). A note's text lies in whole sectors from
// its first; the table lies after the texts. A recovered note is named
// "<name>.txt".
constexpr std::uint8_t kNoteFamily = 0x41;
constexpr std::uint8_t kNoteFsCode = 0x41;
// The codes the engine reports with and its entries carry: no built-in
// row's, so that the store, the type folders and the saved scan meet them
// as unknown codes.
constexpr int kNoteScannerCode = 0x41;
constexpr std::uint8_t kNoteEntryCode = 0x41;
constexpr int kNoteBytes = 64;
constexpr std::uint32_t kMaxNotes = 8;
// Where the saved header keeps the table's sector and the note count, in
// the family's part of the header (the format keeps those bytes as they
// are for a family whose tables it does not define).
constexpr int kSavedTableAt = 1200;
constexpr int kSavedCountAt = 1204;

const QDateTime kChanged(QDate(2022, 7, 8), QTime(9, 10, 11), QTimeZone::utc());

struct Note {
    QByteArray name;
    QByteArray text;
};

using madeupfs::get;
using madeupfs::put;

// A field of a header's family bytes.
template <typename T> void putInHeader(std::array<std::uint8_t, scaninfo::kHeaderSize>& h, int at, T v)
{
    std::memcpy(h.data() + at, &v, sizeof v);
}

QByteArray makeNoteImage(const std::vector<Note>& notes)
{
    QByteArray image(512, '\0');
    std::memcpy(image.data() + 3, "NOTEFS  ", 8);
    QByteArray table(512, '\0');
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const int at = static_cast<int>(i) * kNoteBytes;
        std::memcpy(table.data() + at, notes[i].name.constData(), static_cast<std::size_t>(notes[i].name.size()));
        put<std::uint32_t>(table, at + 40, static_cast<std::uint32_t>(notes[i].text.size()));
        put<std::uint32_t>(table, at + 44, static_cast<std::uint32_t>(image.size() / 512));
        put<std::uint64_t>(table, at + 48, static_cast<std::uint64_t>(kChanged.toSecsSinceEpoch()));
        QByteArray data = notes[i].text;
        data.resize((data.size() + 511) / 512 * 512, '\0');
        image += data;
    }
    put<std::uint32_t>(image, 16, static_cast<std::uint32_t>(image.size() / 512));
    put<std::uint32_t>(image, 20, static_cast<std::uint32_t>(notes.size()));
    return image + table;
}

// The engine: finds the table through the first sector when it attaches,
// and reads notes through the sector entry point.
class NoteFsEngine : public ScanEngine {
public:
    void Reset() override { m_attached = false; }
    void Init() override { ClearFoundCounters(); }
    void AttachSource(bool) override
    {
        const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
        std::uint8_t boot[512];
        if (!node || !node->volume)
            return;
        const auto drive = static_cast<DriveId>(node->volume->diskId);
        if (!ReadSectors(drive, node->volume->startSector, boot, sizeof boot) ||
            std::memcmp(boot + 3, "NOTEFS  ", 8) != 0)
            return;
        attach(drive, node->volume->startSector, node->volume->sectorCount, get<std::uint32_t>(boot, 16),
               get<std::uint32_t>(boot, 20));
    }
    void QuickScan() override
    {
        std::uint8_t table[512];
        if (!m_attached || !ReadSectors(m_drive, m_start + m_table, table, sizeof table))
            return;
        for (std::uint32_t i = 0; i < m_count && !StopRequested(); ++i) {
            const int at = static_cast<int>(i) * kNoteBytes;
            FoundEntryRecord r{};
            r.id = 2 + i;
            r.attributes = 0x20;
            r.size = get<std::uint32_t>(table, at + 40);
            r.startLocation = get<std::uint32_t>(table, at + 44);
            r.modifyTime = get<std::uint64_t>(table, at + 48);
            r.fsCode = kNoteEntryCode;
            const char* name = reinterpret_cast<const char*>(table + at);
            ReportEntry(r, QString::fromUtf8(name, static_cast<qsizetype>(strnlen(name, 40))), m_count);
        }
    }
    void DeepScan() override { QuickScan(); }
    int scannerCode() const override { return kNoteScannerCode; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootFat; }
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override
    {
        if (!m_attached)
            return {};
        return madeupfs::streamSectors(m_drive, m_start + entry.startLocation, entry.size, write);
    }
    QString RecoveredFileName(const FoundEntryRecord&, const QString& name) const override
    {
        return name + QStringLiteral(".txt");
    }

    void attach(DriveId drive, std::uint64_t start, std::uint64_t sectors, std::uint32_t table, std::uint32_t count)
    {
        m_drive = drive;
        m_start = start;
        m_sectors = sectors;
        m_table = table;
        m_count = std::min(count, kMaxNotes);
        m_attached = true;
    }
    DriveId drive() const { return m_drive; }
    std::uint64_t start() const { return m_start; }
    std::uint64_t sectors() const { return m_sectors; }
    std::uint32_t table() const { return m_table; }
    std::uint32_t count() const { return m_count; }

private:
    DriveId m_drive = 0;
    std::uint64_t m_start = 0;
    std::uint64_t m_sectors = 0;
    std::uint32_t m_table = 0;
    std::uint32_t m_count = 0;
    bool m_attached = false;
};

ScanEngine* g_noteEngine = nullptr;

// What the row's own folder would hold: the engine's state in a saved scan.
std::optional<bool> captureNotes(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error)
{
    auto* e = dynamic_cast<NoteFsEngine*>(&engine);
    if (!e)
        return std::nullopt;
    scaninfo::ScanInfoHeader& h = file.header;
    if (!scaninfo::putSavedVolume(h, kNoteFamily,
                                  {static_cast<std::uint8_t>(e->drive()), 0, e->start(),
                                   e->start() + e->sectors() - 1, e->sectors(), false, QString()},
                                  error))
        return false;
    putInHeader<std::uint32_t>(h.Family, kSavedTableAt, e->table());
    putInHeader<std::uint32_t>(h.Family, kSavedCountAt, e->count());
    file.tables = {};
    return true;
}

bool restoreNotes(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint)
{
    auto* e = dynamic_cast<NoteFsEngine*>(&engine);
    if (!e || file.header.FileSystemKind != kNoteFamily) {
        scaninfo::setStateText(hint, scaninfo::cannotLoadText());
        return false;
    }
    // The saved state alone: the first sector is not read again.
    const scaninfo::ScanInfoHeader& h = file.header;
    e->attach(h.DriveNumber, h.VolumeStartSector, h.VolumeSectorCount, get<std::uint32_t>(h.Family.data(), kSavedTableAt),
              get<std::uint32_t>(h.Family.data(), kSavedCountAt));
    return true;
}

engines::EngineRow noteRow()
{
    engines::EngineRow row;
    row.name = "NoteFS";
    row.scannerCode = kNoteScannerCode;
    row.entryCode = kNoteEntryCode;
    // Notes come with parent 0: the store files them under the root.
    row.rootParentIds = {0};
    row.family = kNoteFamily;
    row.fsCodes = {kNoteFsCode};
    row.rootId = ReservedFolderId::kRootFat;
    row.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "NOTEFS  ", 8) == 0; };
    row.make = []() -> std::unique_ptr<ScanEngine> { return std::make_unique<NoteFsEngine>(); };
    row.engine = [] { return g_noteEngine; };
    row.use = [](ScanEngine* e) { g_noteEngine = e; };
    row.quickOrder = engines::QuickScanOrder::AttachStopScan;
    row.modifyTime = [](std::uint64_t t, std::uint64_t) -> std::optional<QDateTime> {
        if (t == 0)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), QTimeZone::utc());
    };
    row.saveRoute = [](const FoundEntryRecord&, bool) { return engines::SaveRoute::RecoveredFile; };
    row.captureState = &captureNotes;
    row.restoreState = &restoreNotes;
    return row;
}

const std::vector<Note> kNotes = {
    {"shopping", "bread, milk, tea\n"},
    {"letter", QByteArray(900, 'l') + "regards\n"},
};

// (name, size, start) of every entry of a store but its root.
std::set<std::tuple<QString, std::uint64_t, std::uint64_t>> entriesOf(const FoundEntryStore& store)
{
    std::set<std::tuple<QString, std::uint64_t, std::uint64_t>> out;
    std::vector<FoundEntryStore::ListedEntry> all;
    for (std::uint32_t next = 1; (next = store.listEntriesFrom(next, 100, all)) != 0;) {
    }
    for (const FoundEntryStore::ListedEntry& e : all)
        if (e.listCopy.id != ReservedFolderId::kRootFat)
            out.emplace(e.name, e.listCopy.size, e.listCopy.startLocation);
    return out;
}

} // namespace

class EngineRowSavedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        image = dir.filePath(QStringLiteral("notes.img"));
        ASSERT_TRUE(testutil::writeFile(image, makeNoteImage(kNotes)));
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->bindVolumeSlot(0, image);
        previousProvider = platform::installBlockDeviceProvider(std::move(provider));
        // The image as the current volume, volume slot 0.
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
        VolumeRecord volume;
        volume.diskId = 0;
        volume.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        volume.endSector = volume.sectorCount - 1;
        volume.fsCode = kNoteFsCode;
        volume.fsFamily = kNoteFamily;
        volume.label = QStringLiteral("NOTES");
        node.volume = volume;
        GlobalApp& app = GlobalAppInstance();
        app.drives.list = list;
        app.drives.setCurrentDrive(list, &node);
        app.ui.ResultViewMode = 1;
        resetCounters();
        row = std::make_unique<engines::ScopedEngineRow>(noteRow());
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        app.store.FoundEntries.reset();
        app.scan.StopRequested = 0;
        app.scan.ScanFromScanInfo = 0;
        resetCounters();
        delete g_noteEngine;
        g_noteEngine = nullptr;
        row.reset();
        platform::installBlockDeviceProvider(std::move(previousProvider));
    }
    static void resetCounters()
    {
        ScanState& s = GlobalAppInstance().scan;
        s.FoundEntryCount = 0;
        s.FoundFileCount = 0;
        s.FoundFolderCount = 0;
        s.FoundBytes = 0;
    }

    // A quick scan of the image by a new process-wide engine into a new
    // store.
    std::shared_ptr<FoundEntryStore> scan()
    {
        GlobalApp& app = GlobalAppInstance();
        app.store.FoundEntries.reset();
        std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
        delete g_noteEngine;
        auto* engine = new NoteFsEngine;
        g_noteEngine = engine;
        engine->setSink(store.get());
        engine->AttachSource(true);
        engine->QuickScan();
        store->flushPending();
        store->takeTreeBatches();
        return store;
    }

    bool run(ThreadForSavingScanInfo& worker, const QString& path, std::uint8_t mode, QString* error = nullptr)
    {
        if (!worker.SetRequest(path, mode, 0, false, error))
            return false;
        const bool ended = madeupfs::waitFor([&] { return !worker.busy(); });
        // What the worker sent last reaches the test.
        QCoreApplication::processEvents();
        return ended;
    }

    storetest::ScratchSettings settings;
    QTemporaryDir dir;
    QString image;
    std::unique_ptr<platform::BlockDeviceProvider> previousProvider;
    std::unique_ptr<engines::ScopedEngineRow> row;
};

TEST_F(EngineRowSavedTest, ASavedScanLoadsBackThroughTheRowAndItsFilesAreSavedFromIt)
{
    std::shared_ptr<FoundEntryStore> scanned = scan();
    const auto found = entriesOf(*scanned);
    ASSERT_EQ(found.size(), kNotes.size());
    const QString path = dir.filePath(QStringLiteral("notes.DAT"));
    {
        ThreadForSavingScanInfo saver(scanned);
        QString error;
        ASSERT_TRUE(run(saver, path, ThreadForSavingScanInfo::kSave, &error)) << error.toStdString();
        EXPECT_TRUE(saver.lastError().isEmpty()) << saver.lastError().toStdString();
    }
    const scaninfo::ScanInfoReadResult read = scaninfo::readScanInfo(testutil::readFile(path));
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->header.FileSystemKind, kNoteFamily);
    EXPECT_EQ(read.file->entries.size(), kNotes.size() + 1) << "the root and every note";

    // Another process: no engine state, an empty store, and a first sector
    // that no longer names the file system, so that only the saved state
    // finds the notes.
    delete g_noteEngine;
    g_noteEngine = new NoteFsEngine;
    GlobalApp& app = GlobalAppInstance();
    app.store.FoundEntries.reset();
    resetCounters();
    QByteArray damaged = testutil::readFile(image);
    std::memcpy(damaged.data() + 3, "DAMAGED ", 8);
    ASSERT_TRUE(testutil::writeFile(image, damaged));

    std::shared_ptr<FoundEntryStore> loaded = FoundEntryStore::of(app);
    {
        ThreadForSavingScanInfo loader(loaded);
        ASSERT_TRUE(run(loader, path, ThreadForSavingScanInfo::kLoad));
        EXPECT_FALSE(loader.sourceLost());
    }
    loaded->flushPending();
    EXPECT_EQ(entriesOf(*loaded), found);
    EXPECT_EQ(app.scan.FoundFileCount.load(), kNotes.size());
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->volume->fsFamily, kNoteFamily);

    // Every note saved from the loaded result, under the engine's recovered
    // name and with the row's time.
    QTemporaryDir savedDir{QStringLiteral("/dev/shm/qdr-engine-row-saved-XXXXXX")};
    ASSERT_TRUE(savedDir.isValid());
    DefaultSavingAnswers answers;
    const SavingSummary summary = savetest::saveEverything(app, *loaded, answers, savedDir.path());
    EXPECT_EQ(summary.saved, kNotes.size());
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'|').toStdString();
    const QStringList files = savetest::filesBelow(savedDir.path());
    ASSERT_EQ(files.size(), static_cast<qsizetype>(kNotes.size())) << files.join(u' ').toStdString();
    for (const Note& note : kNotes) {
        const QString name = QString::fromUtf8(note.name) + QStringLiteral(".txt");
        SCOPED_TRACE(name.toStdString());
        QString saved;
        for (const QString& f : files)
            if (QFileInfo(f).fileName() == name)
                saved = QDir(savedDir.path()).filePath(f);
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_EQ(testutil::readFile(saved), note.text);
        EXPECT_EQ(QFileInfo(saved).lastModified().toUTC(), kChanged);
    }
}

TEST_F(EngineRowSavedTest, AFamilyWhoseRowKeepsNoStateIsNeitherSavedNorLoaded)
{
    std::shared_ptr<FoundEntryStore> scanned = scan();
    const QString path = dir.filePath(QStringLiteral("notes.DAT"));
    {
        ThreadForSavingScanInfo saver(scanned);
        ASSERT_TRUE(run(saver, path, ThreadForSavingScanInfo::kSave));
    }
    // The same family by a row without the saved-scan functions.
    engines::EngineRow plain = noteRow();
    plain.captureState = nullptr;
    plain.restoreState = nullptr;
    row = std::make_unique<engines::ScopedEngineRow>(plain);

    ThreadForSavingScanInfo saver(scanned);
    QString refusal;
    EXPECT_FALSE(saver.SetRequest(dir.filePath(QStringLiteral("again.DAT")), ThreadForSavingScanInfo::kSave, 0, false,
                                  &refusal));
    EXPECT_EQ(refusal, QStringLiteral("This scan cannot be saved."));

    GlobalApp& app = GlobalAppInstance();
    app.store.FoundEntries.reset();
    resetCounters();
    std::shared_ptr<FoundEntryStore> loaded = FoundEntryStore::of(app);
    ThreadForSavingScanInfo loader(loaded);
    QStringList statuses;
    QObject::connect(&loader, &ThreadForSavingScanInfo::ScanFileStatus, &loader,
                     [&statuses](const QString& s) { statuses << s; });
    ASSERT_TRUE(run(loader, path, ThreadForSavingScanInfo::kLoad));
    EXPECT_TRUE(loader.sourceLost());
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Error in Scan File")});
    EXPECT_EQ(app.scan.FoundFileCount.load(), 0u);
}
