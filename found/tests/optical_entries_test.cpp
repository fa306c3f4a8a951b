// The optical result tree on the store's side: captions of the drive, the id
// ranges of sessions, tracks and volumes, the category filter with its
// correction of the found totals, the filing of files, and the lost HFS
// folders that get their items after the scan, and a run of entries handed
// over at once stored as the same entries one by one, also from another
// thread, whose running previews wait for the scan's thread.
#include "found/found_entry_store.h"

#include "core/optical_drives.h"
#include "core/recovery_extensions.h"
#include "found/entry_names.h"
#include "found/file_type_groups.h"
#include "found/tests/store_test_support.h"

#include <gtest/gtest.h>
#include <thread>
#include <tuple>

using namespace storetest;

namespace {

class OpticalStoreTest : public ::testing::Test {
protected:
    OpticalStoreTest()
    {
        app.drives.OpticalSource = 1;
        app.drives.OpticalDriveInfo = &drives;
        drives.CurrentNode = drives.AddDrive({QStringLiteral("ACME DVD-RW"), 2, 0, QStringLiteral("HOLIDAY")});
        chooseCategories(true, false);
    }
    ~OpticalStoreTest() override { app.drives.OpticalDriveInfo = nullptr; }

    void chooseCategories(bool all, bool photosOnly)
    {
        app.scan.RecoverAllTypes = all ? 1 : 0;
        app.scan.RecoverPhotos = photosOnly ? 1 : 0;
        BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                                   recoveryCategoryLists());
    }

    FoundEntryRecord folderOf(std::uint8_t kindBits = 0)
    {
        FoundEntryRecord r;
        r.attributes = kAttrFolder;
        r.kindBits = kindBits;
        return r;
    }

    // The disc's frame: root, session 1, track 1 and an ISO volume.
    void frame()
    {
        store->AddOpticalRoot();
        FoundEntryRecord session = folderOf();
        store->AddOpticalSessions(session, FoundEntryStore::kOpticalSession, 1, QString());
        FoundEntryRecord track = folderOf();
        store->AddOpticalSessions(track, FoundEntryStore::kOpticalTrack, 1, QString());
        FoundEntryRecord volume = folderOf(1);
        store->AddOpticalSessions(volume, FoundEntryStore::kOpticalVolume, 0, QStringLiteral("ISO Volume"));
    }

    // A file as the scanner hands it over, counted in the found totals first.
    std::uint32_t addFile(std::uint32_t id, std::uint32_t parent, const QString& name, std::uint64_t size,
                          std::uint8_t attributes = kAttrFile)
    {
        FoundEntryRecord r;
        r.id = id;
        r.parentId = parent;
        r.attributes = attributes;
        r.size = size;
        r.startLocation = 5000 + id;
        app.scan.FoundFileCount.fetch_add(1);
        app.scan.FoundBytes.fetch_add(size);
        return store->AddOpticalEntry(r, name);
    }

    ScratchSettings settings;
    GlobalApp app;
    CCDInfo drives;
    std::shared_ptr<FoundEntryStore> store = std::make_shared<FoundEntryStore>(app);
    BatchRecorder recorder{*store};
};

} // namespace

TEST_F(OpticalStoreTest, TheDriveIsCaptionedByProductAndDisc)
{
    struct Case {
        std::uint8_t discStatus;
        std::uint32_t tocUnreadable;
        const char* label;
        const char* caption;
    };
    const Case cases[] = {
        {2, 0, "HOLIDAY", "ACME DVD-RW Drive-HOLIDAY"},
        {2, 0, "  HOLIDAY 2024 \t", "ACME DVD-RW Drive-HOLIDAY 2024"},
        {2, 0, "", "ACME DVD-RW Drive"},
        {2, 0, "   ", "ACME DVD-RW Drive"},
        {0, 0, "HOLIDAY", "ACME DVD-RW Drive-Blank Media"},
        {2, 1, "HOLIDAY", "ACME DVD-RW Drive-Blank Media"},
    };
    for (const Case& c : cases) {
        drives.CurrentNode->DiscStatus = c.discStatus;
        drives.CurrentNode->TocUnreadable = c.tocUnreadable;
        drives.CurrentNode->VolumeLabel = QString::fromLatin1(c.label);
        EXPECT_EQ(FoundEntryStore::opticalRootCaption(app), QString::fromLatin1(c.caption)) << c.label;
    }
    drives.CurrentNode = nullptr;
    EXPECT_TRUE(FoundEntryStore::opticalRootCaption(app).isEmpty());
    app.drives.OpticalDriveInfo = nullptr;
    EXPECT_TRUE(FoundEntryStore::opticalRootCaption(app).isEmpty());
}

TEST_F(OpticalStoreTest, SessionsTracksAndVolumesTakeTheirIdRanges)
{
    frame();
    FoundEntryRecord track2 = folderOf();
    store->AddOpticalSessions(track2, FoundEntryStore::kOpticalTrack, 2, QString());
    FoundEntryRecord joliet = folderOf(2);
    store->AddOpticalSessions(joliet, FoundEntryStore::kOpticalVolume, 0, QStringLiteral("JOLIET Volume"));
    FoundEntryRecord session2 = folderOf();
    store->AddOpticalSessions(session2, FoundEntryStore::kOpticalSession, 2, QString());
    EXPECT_EQ(track2.id, 102u);
    EXPECT_EQ(track2.parentId, 2u);
    EXPECT_EQ(joliet.id, 202u);
    EXPECT_EQ(joliet.parentId, 102u);
    EXPECT_EQ(session2.id, 3u);
    EXPECT_EQ(session2.parentId, 1u);

    const std::vector<TreeOp> roots = recorder.of(TreeOp::OpticalRoot);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].name, QStringLiteral("ACME DVD-RW Drive-HOLIDAY"));
    EXPECT_EQ(roots[0].id, 1u);
    store->flushPending();
    std::vector<std::tuple<QString, std::uint32_t, std::uint32_t>> items;
    for (const TreeOp& op : recorder.of(TreeOp::OpticalItem))
        items.emplace_back(op.name, op.id, op.parentId);
    const std::vector<std::tuple<QString, std::uint32_t, std::uint32_t>> expected = {
        {QStringLiteral("Session 1"), 2, 1},       {QStringLiteral("Track 1"), 101, 2},
        {QStringLiteral("ISO Volume"), 201, 101},  {QStringLiteral("Track 2"), 102, 2},
        {QStringLiteral("JOLIET Volume"), 202, 102}, {QStringLiteral("Session 2"), 3, 1},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(app.scan.ResultRootCreated.load(), 0);   // an optical root does not mark a deep-scan root

    // The root record: id 1, flags 4, the whole list at first.
    const std::vector<FoundEntryHandle*> root = store->childrenOf(0);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0]->record.id, 1u);
    EXPECT_EQ(root[0]->record.flags, kEntryCarved);
    EXPECT_EQ(root[0]->record.fsCode, kEntryOptical);
    EXPECT_EQ(store->nameOf(root[0]), QStringLiteral("ACME DVD-RW Drive-HOLIDAY"));
    EXPECT_EQ(store->listSize(), 7u);

    // A second disc starts again at 2, 101 and 201.
    frame();
    const FoundEntryStore::OpticalCounters c = store->opticalCounters();
    EXPECT_EQ(c.session, 2);
    EXPECT_EQ(c.track, 101);
    EXPECT_EQ(c.volume, 201);
    EXPECT_EQ(store->listSize(), 4u);
}

TEST_F(OpticalStoreTest, FilesAreFiledAndIndexedFoldersAndTracksGetItems)
{
    frame();
    FoundEntryRecord dir;
    dir.id = 501;
    dir.parentId = 201;
    dir.attributes = kAttrFolder;
    const std::uint32_t dirNumber = store->AddOpticalEntry(dir, QStringLiteral("DCIM"));
    EXPECT_NE(dirNumber, 0u);
    addFile(502, 501, QStringLiteral("IMG_0001.JPG"), 3000);
    addFile(503, 201, QStringLiteral("README"), 10);
    addFile(504, 2, QStringLiteral("Track 01"), 5000, 0x40);
    store->flushPending();

    // Items for the folder and the audio track, none for the files.
    std::vector<std::uint32_t> itemIds;
    for (const TreeOp& op : recorder.of(TreeOp::OpticalItem))
        if (op.id >= 500)
            itemIds.push_back(op.id);
    EXPECT_EQ(itemIds, (std::vector<std::uint32_t>{501, 504}));
    EXPECT_TRUE(store->treeNodeById(504).has_value());

    // The photo is filed under its common type folder; the name without a
    // '.' only in the id indexes.
    const std::uint32_t jpeg = kTypeFolderBase + 12;
    ASSERT_EQ(store->filesInTypeFolder(jpeg).size(), 1u);
    EXPECT_EQ(store->filesInTypeFolder(jpeg)[0]->record.typeMark, kMarked);
    EXPECT_EQ(store->typeGroupsInUse(), QList<std::uint32_t>{kTypeGroupPhotos});
    const std::vector<FoundEntryHandle*> readme = store->entriesById(503);
    ASSERT_EQ(readme.size(), 1u);
    EXPECT_EQ(readme[0]->record.typeFolderId, 0u);
    EXPECT_EQ(store->parentIdsById(503), std::vector<std::uint32_t>{201});
    EXPECT_EQ(store->parentIdsById(502), (std::vector<std::uint32_t>{501, jpeg}));
    EXPECT_EQ(app.scan.TreeFileCount.load(), 3u);
    EXPECT_EQ(app.scan.FoundFileCount.load(), 3u);

    // The disc session and sector mode of an entry come back with it.
    FoundEntryRecord later;
    later.id = 505;
    later.parentId = 201;
    later.attributes = kAttrFile;
    later.cameraCode = 60;
    later.opticalSession = 2;
    store->AddOpticalEntry(later, QStringLiteral("LATER.DAT"));
    store->flushPending();
    ASSERT_EQ(store->entriesById(505).size(), 1u);
    for (const FoundEntryRecord& r :
         {store->entryRecord(store->entriesById(505)[0]), store->listRecord(store->entriesById(505)[0])}) {
        EXPECT_EQ(r.opticalSession, 2);
        EXPECT_EQ(r.cameraCode, 60);
    }
}

TEST_F(OpticalStoreTest, TheCategoryFilterTakesDroppedFilesOutOfTheTotals)
{
    chooseCategories(false, true);   // photos only
    frame();
    EXPECT_NE(addFile(501, 201, QStringLiteral("beach.jpg"), 4000), 0u);
    EXPECT_EQ(addFile(502, 201, QStringLiteral("letter.DOC"), 7000), 0u);
    EXPECT_EQ(addFile(503, 2, QStringLiteral("Track 01"), 9000, 0x40), 0u);   // no extension: dropped like a file
    EXPECT_EQ(addFile(504, 2, QStringLiteral("Track 02"), 9000, 0x80), 0u);
    FoundEntryRecord folder;
    folder.id = 505;
    folder.parentId = 201;
    folder.attributes = kAttrFolder;
    EXPECT_NE(store->AddOpticalEntry(folder, QStringLiteral("NOTES.DOC")), 0u);   // folders are never dropped
    EXPECT_EQ(app.scan.FoundFileCount.load(), 1u);
    EXPECT_EQ(app.scan.FoundBytes.load(), 4000u);
    EXPECT_TRUE(store->entriesById(502).empty());
    EXPECT_EQ(store->entriesById(505).size(), 1u);

    chooseCategories(true, false);
    EXPECT_NE(addFile(506, 201, QStringLiteral("letter.DOC"), 7000), 0u);
    EXPECT_EQ(app.scan.FoundFileCount.load(), 2u);
}

TEST_F(OpticalStoreTest, LostHfsFoldersGetItemsUnderTheCurrentVolume)
{
    frame();
    FoundEntryRecord hfs = folderOf(4);
    store->AddOpticalSessions(hfs, FoundEntryStore::kOpticalVolume, 0, QStringLiteral("HFS Volume"));
    ASSERT_EQ(hfs.id, 202u);
    // A folder of the volume with an item, and lost folders found after it:
    // one whose parent (900) is not in the list, one under another lost folder.
    FoundEntryRecord known;
    known.id = 600;
    known.parentId = 202;
    known.attributes = kAttrFolder;
    known.kindBits = 5;
    store->AddOpticalEntry(known, QStringLiteral("Known"));
    FoundEntryRecord lost;
    lost.id = 601;
    lost.parentId = 900;
    lost.attributes = kAttrFolder;
    lost.kindBits = 5;
    lost.flags = kEntryDeleted;
    const std::uint32_t lostNumber = store->AddOpticalEntry(lost, QStringLiteral("Lost"));
    FoundEntryRecord inner;
    inner.id = 602;
    inner.parentId = 601;
    inner.attributes = kAttrFolder;
    inner.kindBits = 5;
    store->AddOpticalEntry(inner, QStringLiteral("Inner"));
    store->flushPending();
    recorder.ops.clear();

    store->BuildTreeFromEntryList(true);
    const std::vector<TreeOp> ops = recorder.of(TreeOp::OpticalLostFolder);
    // The folder with an item is left alone; the lost one goes under the
    // current volume; the inner one's parent has no item, so it gets none.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].id, 601u);
    EXPECT_EQ(ops[0].parentId, 202u);
    EXPECT_EQ(ops[0].name, QStringLiteral("Lost"));
    EXPECT_TRUE(ops[0].deleted);
    // Only the list copy is re-parented.
    const FoundEntryHandle* h = store->handle(lostNumber);
    EXPECT_EQ(store->listRecord(h).parentId, 202u);
    EXPECT_EQ(h->record.parentId, 900u);

    // Without re-parenting, a parent without an item leaves the folder out.
    recorder.ops.clear();
    store->setListParentId(lostNumber, 900);
    store->BuildTreeFromEntryList(false);
    EXPECT_TRUE(recorder.of(TreeOp::OpticalLostFolder).empty());
}

TEST_F(OpticalStoreTest, NothingIsStoredBeforeTheRoot)
{
    FoundEntryRecord session = folderOf();
    store->AddOpticalSessions(session, FoundEntryStore::kOpticalSession, 1, QString());
    EXPECT_EQ(addFile(501, 201, QStringLiteral("a.jpg"), 1), 0u);
    EXPECT_EQ(store->size(), 0u);
}

TEST_F(OpticalStoreTest, ARunOfEntriesIsStoredAsTheSameEntriesOneByOne)
{
    struct Entry {
        std::uint32_t id, parent;
        std::uint8_t attributes;
        QString name;
        std::uint64_t size;
    };
    const std::vector<Entry> entries = {
        {501, 201, kAttrFolder, QStringLiteral("DCIM"), 0},
        {502, 501, kAttrFile, QStringLiteral("IMG_0001.JPG"), 3000},
        {503, 501, kAttrFile, QStringLiteral("letter.DOC"), 700},
        {504, 201, kAttrFile, QString(), 5},                                       // stored as its id
        {505, 201, kAttrFile, QStringLiteral("cut") + QChar(0) + QStringLiteral("here.jpg"), 9},
        {506, 201, kAttrFile, QString(300, u'x') + QStringLiteral(".jpg"), 11},    // cut to 255 units
        {507, 501, kAttrFolder, QStringLiteral("EMPTY.DOC"), 0},
        {508, 507, kAttrFile, QStringLiteral("beach.jpeg"), 4000},
        {509, 2, 0x40, QStringLiteral("Track 01"), 5000},
    };
    struct Stored {
        std::vector<std::tuple<std::uint32_t, QString, std::vector<std::uint32_t>, std::uint64_t>> entries;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, QString>> items;
        std::uint32_t files = 0;
        std::uint64_t bytes = 0;
        bool operator==(const Stored&) const = default;
    };
    // The entries counted in the found totals and handed over one by one or
    // as one run.
    const auto fill = [&](bool asRun) {
        GlobalApp runApp;
        runApp.scan.RecoverAllTypes = app.scan.RecoverAllTypes;
        runApp.scan.RecoverPhotos = app.scan.RecoverPhotos;
        runApp.store.RecoveryExtensionList = app.store.RecoveryExtensionList;
        runApp.drives.OpticalSource = 1;
        runApp.drives.OpticalDriveInfo = &drives;
        auto runStore = std::make_shared<FoundEntryStore>(runApp);
        BatchRecorder ops{*runStore};
        runStore->AddOpticalRoot();
        FoundEntryRecord session = folderOf(), track = folderOf(), volume = folderOf(1);
        runStore->AddOpticalSessions(session, FoundEntryStore::kOpticalSession, 1, QString());
        runStore->AddOpticalSessions(track, FoundEntryStore::kOpticalTrack, 1, QString());
        runStore->AddOpticalSessions(volume, FoundEntryStore::kOpticalVolume, 0, QStringLiteral("V"));
        std::vector<FoundEntryRecord> records;
        std::vector<QString> names;
        for (const Entry& e : entries) {
            FoundEntryRecord r;
            r.id = e.id;
            r.parentId = e.parent;
            r.attributes = e.attributes;
            r.size = e.size;
            r.startLocation = 5000 + e.id;
            if (!r.isFolder()) {
                runApp.scan.FoundFileCount.fetch_add(1);
                runApp.scan.FoundBytes.fetch_add(e.size);
            }
            records.push_back(r);
            names.push_back(e.name);
        }
        if (asRun) {
            runStore->AddOpticalEntries(records, names);
        } else {
            for (std::size_t i = 0; i < records.size(); ++i)
                runStore->AddOpticalEntry(records[i], names[i]);
        }
        runStore->flushPending();
        Stored out;
        for (const Entry& e : entries)
            for (const FoundEntryHandle* h : runStore->entriesById(e.id))
                out.entries.emplace_back(e.id, runStore->nameOf(h), runStore->parentIdsById(e.id),
                                         runStore->listRecord(h).size);
        for (const TreeOp& op : ops.of(TreeOp::OpticalItem))
            if (op.id >= 500)
                out.items.emplace_back(op.id, op.parentNode, op.name);
        out.files = runApp.scan.FoundFileCount.load();
        out.bytes = runApp.scan.FoundBytes.load();
        runApp.drives.OpticalDriveInfo = nullptr;
        return out;
    };
    for (const bool photosOnly : {false, true}) {
        chooseCategories(!photosOnly, photosOnly);
        const Stored one = fill(false);
        const Stored run = fill(true);
        EXPECT_FALSE(one.entries.empty());
        // The two folders and the track; the filter drops the track.
        EXPECT_EQ(one.items.size(), photosOnly ? 2u : 3u);
        EXPECT_TRUE(one == run) << photosOnly;
    }
}

// A name is kept up to its first NUL and at most 255 units, wherever the NUL
// stands against the eight-unit steps of the search, in Latin-1 and wider
// names alike.
TEST(EntryNames, ANameIsCutAtItsFirstNulAndAt255Units)
{
    struct Case {
        qsizetype length;
        qsizetype nul;   // -1: none
        char16_t fill;
        qsizetype kept;
    };
    const Case cases[] = {
        {0, -1, u'a', 0},        {1, 0, u'a', 0},        {5, -1, u'a', 5},       {7, 6, u'a', 6},
        {8, 7, u'a', 7},         {9, 8, u'a', 8},        {16, 15, u'a', 15},     {17, 16, u'a', 16},
        {40, 23, u'\u00e9', 23}, {40, -1, u'\u4e2d', 40}, {40, 3, u'\u4e2d', 3}, {255, -1, u'a', 255},
        {255, 254, u'a', 254},   {256, 255, u'a', 255},  {300, -1, u'a', 255},   {300, 260, u'a', 255},
        {300, 100, u'a', 100},
    };
    for (const Case& c : cases) {
        QString name(c.length, QChar(c.fill));
        if (c.nul >= 0)
            name[c.nul] = QChar(u'\0');
        EXPECT_EQ(entrynames::cutLength(name), c.kept) << c.length << " units, NUL at " << c.nul;
        EXPECT_EQ(entrynames::cutName(name), name.left(c.kept)) << c.length << " units, NUL at " << c.nul;
    }
}

TEST_F(OpticalStoreTest, ARunStoredAsideKeepsItsPreviewsForTheScansThread)
{
    settings.store().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    settings.store().setProductValue(QStringLiteral("PreviewCount"), 0);
    int now = 0;
    store->setClock([&now] { return now; });
    frame();
    addFile(500, 201, QStringLiteral("first.txt"), 10);   // starts the preview timer
    now = 20'000;

    std::vector<std::pair<QString, std::thread::id>> previews;
    QObject::connect(store.get(), &FoundEntryStore::previewRequested, store.get(),
                     [&](const FoundEntrySnapshot& s, int) { previews.emplace_back(s.name, std::this_thread::get_id()); },
                     Qt::DirectConnection);
    const auto run = [&](std::uint32_t id, const QString& name, bool aside) {
        std::vector<FoundEntryRecord> records(1);
        records[0].id = id;
        records[0].parentId = 201;
        records[0].attributes = kAttrFile;
        records[0].size = 100;
        const std::vector<QString> names{name};
        app.scan.FoundFileCount.fetch_add(1);
        app.scan.FoundBytes.fetch_add(100);
        if (aside)
            store->AddOpticalEntriesAside(records, names);
        else
            store->AddOpticalEntries(records, names);
    };

    // Handed over on the scan's own thread: asked for at once.
    run(501, QStringLiteral("now.jpg"), false);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].second, std::this_thread::get_id());

    // Stored on another thread: kept until the scan's thread asks.
    std::thread storer([&] { run(502, QStringLiteral("aside.jpg"), true); });
    storer.join();
    EXPECT_EQ(previews.size(), 1u);
    ASSERT_EQ(store->entriesById(502).size(), 1u);
    store->RequestKeptPreviews();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[1].first, QStringLiteral("aside.jpg"));
    EXPECT_EQ(previews[1].second, std::this_thread::get_id());
    store->RequestKeptPreviews();
    EXPECT_EQ(previews.size(), 2u) << "asked for once";
}
