/*
 * Drives the store of found entries through its public calls: a result root is made, records are
 * added, and the tests look them up by id, parent, type folder or start location. StoreTest
 * supplies a small fake catalogue, a clock moved by hand and a recorder of the tree operations the
 * store sends out. Folder items and renames are queued, so tests call flushPending before reading
 * them from the recorder. Entries are numbered from 1, the root, and entriesById and childrenOf
 * list the newest first.
 */
#include "found/found_entry_store.h"
#include "found/tests/store_test_support.h"
#include "tests/support/test_util.h"

#include <QHash>

using namespace storetest;

namespace {

// Type folder ids given out by the fake catalogue; PNG gets kJpgFolder + 1, that is 2,147,481,101.
// They lie far above the small ids of ordinary entries here, so childrenOf with a type folder id
// does not mix in a real folder's children.
constexpr std::uint32_t kJpgFolder = 2'147'481'100;
constexpr std::uint32_t kTxtFolder = 2'147'481'200;
// Goes together with group 0. The README case relies on the pair: a folder is on offer, but
// without a group the file must not be filed there.
constexpr std::uint32_t kNoExtFolder = 2'147'481'094;
constexpr std::uint32_t kTextGroup = kTypeGroupText;

// A small catalogue: JPG and PNG are photos, TXT text, no extension has a
// folder but no group.
class FakeFiling : public TypeFiling {
public:
    std::uint32_t typeGroup(const QString& name) override
    {
        const QString ext = extension(name);
        // A null string means the name has no dot, which gives group 0.
        if (ext.isNull())
            return 0;
        if (ext == u"JPG" || ext == u"PNG")
            return kTypeGroupPhotos;
        // Any other extension counts as text, so the x.bin files below get a group and a type
        // folder from this catalogue as well.
        return kTextGroup;
    }
    std::uint32_t viewableImageGroup(const QString& name) override
    {
        const QString ext = extension(name);
        return ext == u"JPG" || ext == u"PNG" ? kTypeGroupPhotos : 0;
    }
    std::uint32_t typeFolder(const QString& name, int) override
    {
        const QString ext = extension(name);
        if (ext.isNull())
            return kNoExtFolder;
        if (ext == u"JPG")
            return kJpgFolder;
        if (ext == u"PNG")
            return kJpgFolder + 1;
        return kTxtFolder;
    }

private:
    static QString extension(const QString& name)
    {
        // The last dot decides, and upper-casing lets holiday.jpg and b.JPG match the same capital
        // literals above.
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
    }
};

// Gives each test a store with the fake catalogue and its own clock. No result root is made here,
// because the scanner differs by test; a test must create one before AddFoundEntry, which stores
// nothing without it.
class StoreTest : public ::testing::Test {
protected:
    StoreTest()
    {
        store.setTypeFiling(std::make_shared<FakeFiling>());
        // The lambda reads now at each call, so a test moves time by assigning to it.
        store.setClock([this] { return now; });
        app.scan.FoundEntryCount = 5;   // past the first entry unless a test says otherwise
    }

    // Without fsCode the newest entry of the id is taken; with one, entries that share an id
    // across file systems are told apart. at(0) throws when the id is unknown, which fails the
    // test instead of reading past the end.
    QString nameOf(std::uint32_t id, int fsCode = -1)
    {
        FoundEntryHandle* h = fsCode < 0 ? store.entriesById(id).at(0) : store.entryById(id, fsCode);
        return store.nameOf(h);
    }

    // The order of these members matters: store is built on app and batches on store. Destruction
    // runs backwards, so the recorder goes before the store, and the store before app.
    ScratchSettings settings;
    GlobalApp app;
    FoundEntryStore store{app};
    BatchRecorder batches{store};
    int now = 10 * 3600 * 1000;
};

// Lets an expected list be written by order of adding: the root is 1, the first entry added after
// it 2.
std::vector<std::uint32_t> numbers(const std::vector<FoundEntryHandle*>& handles)
{
    std::vector<std::uint32_t> out;
    for (const FoundEntryHandle* h : handles)
        out.push_back(h->number());
    return out;
}

} // namespace

TEST_F(StoreTest, ParentIdsAreNormalisedByScanner)
{
    struct Case {
        int scanner;
        std::uint32_t parentIn;
        std::uint32_t parentOut;
    };
    // Parent 0 becomes the root's id for FAT and exFAT (1), NTFS (5) and HFS (2). ext turns 2 into
    // 1 but keeps 0; HFS also sends 1 and 5 to its root, while 3 stands. Optical and the unknown
    // code 99 leave the parent as given.
    const Case cases[] = {
        {kScannerFat, 0, 1},  {kScannerFat, 9, 9},     {kScannerExFat, 0, 1},  {kScannerNtfs, 0, 5},
        {kScannerNtfs, 1, 1}, {kScannerExt, 2, 1},     {kScannerExt, 0, 0},    {kScannerHfs, 0, 2},
        {kScannerHfs, 1, 2},  {kScannerHfs, 5, 2},     {kScannerHfs, 3, 3},    {kScannerOptical, 0, 0},
        {99, 5, 5},
    };
    store.CreateResultRoot(kScannerFat);
    // The id is raised before use, so the 13 cases get 101 to 113. With one entry per id, at(0)
    // below is the record of the current case.
    std::uint32_t id = 100;
    for (const Case& c : cases) {
        FoundEntryRecord r = fileRecord(++id, c.parentIn);
        store.AddFoundEntry(r, QStringLiteral("a.bin"), c.scanner);
        // AddFoundEntry writes the corrected parent and the mark back into the caller's record,
        // and the stored copy must agree with it.
        EXPECT_EQ(r.parentId, c.parentOut) << "scanner " << c.scanner << " parent " << c.parentIn;
        EXPECT_EQ(r.treeMark, kMarked);
        EXPECT_EQ(store.entriesById(id).at(0)->record.parentId, c.parentOut);
        EXPECT_EQ(store.parentIdsById(id).at(0), c.parentOut);
    }
}

TEST_F(StoreTest, RootRecordPerScanner)
{
    struct Case {
        int scanner;
        std::uint32_t id;
        std::uint8_t fsCode;
    };
    // These ids are what the parent correction tested above leads to: an NTFS entry whose parent 0
    // became 5 hangs under the root with id 5.
    const Case cases[] = {{kScannerFat, 1, kEntryFat},   {kScannerNtfs, 5, kEntryNtfs}, {kScannerExFat, 1, kEntryExFat},
                          {kScannerExt, 1, kEntryExt},   {kScannerHfs, 2, kEntryHfs},   {kScannerOptical, 0, 0}};
    for (const Case& c : cases) {
        store.CreateResultRoot(c.scanner);
        ASSERT_EQ(store.size(), 1u);
        FoundEntryHandle* root = store.handle(1);
        EXPECT_EQ(root->record.id, c.id);
        EXPECT_EQ(root->record.fsCode, c.fsCode);
        EXPECT_EQ(root->record.parentId, 0u);
        EXPECT_EQ(root->record.attributes, kAttrFolder);
        EXPECT_EQ(root->record.treeMark, kMarked);
        // The optical root has both id 0 and parent 0, so by number it is its own parent; it must
        // still be listed just once.
        EXPECT_EQ(numbers(store.childrenOf(0)), std::vector<std::uint32_t>{1});
        EXPECT_TRUE(store.parentIdsById(c.id).empty()) << "the root is not in ParentIdsById";
        EXPECT_TRUE(store.parentIdsByStartLocation(0).empty());
        EXPECT_EQ(store.treeNodeById(c.id), 1u);
        EXPECT_EQ(store.nameOf(root), QStringLiteral("Root"));
    }
    const std::vector<TreeOp> roots = batches.of(TreeOp::ResultRoot);
    ASSERT_EQ(roots.size(), 6u);
    EXPECT_EQ(roots[1].id, 5u);
    EXPECT_EQ(roots[1].fsCode, kEntryNtfs);
    // The first root goes into an empty store and brings no Reset, so six roots give five.
    EXPECT_EQ(batches.of(TreeOp::Reset).size(), 5u) << "each new root starts the result afresh";
}

TEST_F(StoreTest, RootCaptions)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode node;
    app.drives.setCurrentDrive(list, &node);

    struct Case {
        const char* what;
        std::function<void(DriveListNode&)> set;
        // Caption asked for with true, which falls back to "Root" when the drive gives no name;
        // the one asked for with false stays empty then.
        QString resultRoot;
        QString rootItem;
    };
    // The cases share one node and run in order, building on what earlier ones left. "disk without
    // serial", for instance, clears the serial of the identity made just before it, so moving or
    // dropping a case can break those after it.
    const Case cases[] = {
        {"volume",
         [](DriveListNode& n) {
             n.kind = kVolume;
             n.volume = VolumeRecord{};
             n.volume->label = QStringLiteral("Local Disk");
             n.volume->rootPath = QStringLiteral("C:\\");
         },
         QStringLiteral("Local Disk (C:)"), QStringLiteral("Local Disk (C:)")},
        {"disk with model and serial",
         [](DriveListNode& n) {
             n.kind = kFixedDisk;
             n.disk = DiskRecord{};
             n.disk->identity = DiskIdentityRecord{};
             // The length 17 covers the 12 characters of the model, the NUL and the 4 characters
             // behind it. Without it the array would end at the NUL, and the test could not show
             // that the caption stops there.
             n.disk->identity->model = QByteArray("WDC WD10EZEX\0junk", 17);
             n.disk->identity->serial = "WX11";
         },
         QStringLiteral("WDC WD10EZEX (WX11)"), QStringLiteral("WDC WD10EZEX (WX11)")},
        {"disk without serial",
         [](DriveListNode& n) { n.disk->identity->serial.clear(); n.disk->identity->model = "M"; },
         QStringLiteral("M (Untitled Disk)"), QStringLiteral("M (Untitled Disk)")},
        {"disk without model", [](DriveListNode& n) { n.disk->identity->model.clear(); },
         QStringLiteral("(Untitled Disk)"), QStringLiteral("(Untitled Disk)")},
        {"disk without model named by its device",
         [](DriveListNode& n) { n.disk->deviceName = QStringLiteral("loop3 (stick.img)"); },
         QStringLiteral("loop3 (stick.img)"), QStringLiteral("loop3 (stick.img)")},
        {"disk without identity named by its device", [](DriveListNode& n) { n.disk->identity.reset(); },
         QStringLiteral("loop3 (stick.img)"), QStringLiteral("loop3 (stick.img)")},
        {"disk without identity",
         [](DriveListNode& n) {
             n.disk->identity.reset();
             n.disk->deviceName.clear();
         },
         QStringLiteral("Root"), QString()},
        {"image", [](DriveListNode& n) { n.kind = kImageFixedDisk; n.name = QStringLiteral("/images/disk.img"); },
         QStringLiteral("/images/disk.img"), QStringLiteral("/images/disk.img")},
        {"optical drive", [](DriveListNode& n) { n.kind = kOpticalDrive; }, QStringLiteral("Root"), QString()},
    };
    for (const Case& c : cases) {
        // In the optical case the node still holds the name set by the image case, yet the caption
        // is "Root": the kind decides whether the name is used.
        c.set(node);
        EXPECT_EQ(FoundEntryStore::rootCaption(app, true), c.resultRoot) << c.what;
        EXPECT_EQ(FoundEntryStore::rootCaption(app, false), c.rootItem) << c.what;
    }
    app.drives.setCurrentDrive(nullptr, nullptr);
    EXPECT_EQ(FoundEntryStore::rootCaption(app, true), QStringLiteral("Root"));
}

TEST_F(StoreTest, DeepScanRootSetsTheFlagAndAsksForTheTexts)
{
    store.CreateResultRoot(kScannerFat);
    EXPECT_EQ(app.scan.ResultRootCreated.load(), 0);
    EXPECT_FALSE(batches.of(TreeOp::ResultRoot).back().deepScanTexts);
    // The flag has to be set before the root is created, since that call acts on it; the root made
    // without it left ResultRootCreated at 0.
    app.scan.DeepScanFlag = 1;
    store.CreateResultRoot(kScannerFat);
    EXPECT_EQ(app.scan.ResultRootCreated.load(), 1);
    EXPECT_TRUE(batches.of(TreeOp::ResultRoot).back().deepScanTexts);
}

TEST_F(StoreTest, PlaceholderFolderOnlyForTheFirstFatEntry)
{
    for (int scanner : {kScannerExFat, kScannerFat}) {
        store.CreateResultRoot(scanner);
        batches.ops.clear();
        // AddFoundEntry does not raise this count itself, so both adds below run with it at 1 and
        // both get a placeholder parent.
        app.scan.FoundEntryCount = 1;
        FoundEntryRecord r = fileRecord(500, 77);
        store.AddFoundEntry(r, QStringLiteral("a.txt"), scanner);
        FoundEntryRecord second = fileRecord(501, 78);
        store.AddFoundEntry(second, QStringLiteral("b.txt"), scanner);   // still count 1, but 78 != 77 made below
        store.flushPending();

        ASSERT_EQ(store.entriesById(77).size(), 1u) << scanner;
        FoundEntryHandle* folder = store.entriesById(77).at(0);
        EXPECT_EQ(store.nameOf(folder), QStringLiteral("Folder 77"));
        EXPECT_EQ(folder->record.parentId, 1u);
        EXPECT_EQ(folder->record.startLocation, 1u);
        EXPECT_EQ(folder->record.attributes, kAttrFolder);
        EXPECT_EQ(folder->record.fsCode, 0);
        EXPECT_EQ(folder->record.treeMark, 0);
        EXPECT_EQ(store.parentIdsById(77), std::vector<std::uint32_t>{1});
        // Both placeholders have parent 1 and start location 1, so the lookup gives 1 twice: equal
        // parents are not merged.
        EXPECT_EQ(store.parentIdsByStartLocation(1), (std::vector<std::uint32_t>{1, 1})) << "both placeholders";
        // The newest child comes first, so the folder made first stands last, behind the
        // placeholder for 78.
        EXPECT_EQ(store.childrenOf(1).back(), folder);
        EXPECT_EQ(store.treeNodeById(77), folder->number());
        EXPECT_EQ(store.entriesById(500).at(0)->record.parentId, 77u) << "the entry lands in the placeholder";
        EXPECT_EQ(store.childrenOf(77).at(0)->record.id, 500u);

        const std::vector<TreeOp> made = batches.of(TreeOp::Placeholder);
        ASSERT_EQ(made.size(), 2u) << "the second entry's parent 78 is also made while the count is 1";
        EXPECT_EQ(made[0].parentNode, store.resultRootNode());
        EXPECT_EQ(made[0].name, QStringLiteral("Folder 77"));
        EXPECT_TRUE(made[0].setHeaderWidth);
        EXPECT_EQ(made[0].fsCode, 0);
        EXPECT_EQ(made[0].parentId, 1u);
    }

    // With the count past 1 nothing is made.
    store.CreateResultRoot(kScannerExFat);
    app.scan.FoundEntryCount = 2;
    FoundEntryRecord r = fileRecord(600, 77);
    store.AddFoundEntry(r, QStringLiteral("a.txt"), kScannerExFat);
    EXPECT_TRUE(store.entriesById(77).empty());
    // Without a root nothing is stored at all.
    store.release();
    app.scan.FoundEntryCount = 1;
    store.AddFoundEntry(r, QStringLiteral("a.txt"), kScannerFat);
    EXPECT_EQ(store.size(), 0u);
}

TEST_F(StoreTest, NamesAreKeptWholeUpTo255Units)
{
    store.CreateResultRoot(kScannerNtfs);
    struct Case {
        QString name;
        QString expected;
    };
    // These lengths lie around the limit of 255 UTF-16 units: 255 is kept whole and 300 is cut to
    // 255. An empty name, or one that begins with NUL, is replaced by the entry's id, here 12, and
    // a NUL further in ends the name.
    const QString n253(253, u'a'), n254(254, u'b'), n255(255, u'c'), n300(300, u'd');
    const Case cases[] = {
        {QString(), QStringLiteral("12")},
        {n253, n253},
        {n254, n254},
        {n255, n255},
        {n300, n300.left(255)},
        {QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"), QStringLiteral("ab")},
        {QString(QChar(u'\0')), QStringLiteral("12")},
    };
    for (const Case& c : cases) {
        store.CreateResultRoot(kScannerNtfs);
        FoundEntryRecord r = fileRecord(12, 5);
        store.AddFoundEntry(r, c.name, kScannerNtfs);
        EXPECT_EQ(nameOf(12), c.expected) << c.name.size();
    }
    FoundEntryRecord f = folderRecord(4096, 5, kEntryNtfs);
    store.AddFoundEntry(f, QString(), kScannerNtfs);
    EXPECT_EQ(nameOf(4096), QStringLiteral("4096"));
}

// Names of one byte a unit and of two, in any order and over many name
// blocks, read back as they were added.
TEST_F(StoreTest, NamesOfEveryScriptReadBackOverManyBlocks)
{
    store.CreateResultRoot(kScannerNtfs);
    const QString samples[] = {
        QStringLiteral("a"),
        QStringLiteral("report.txt"),
        QString::fromUtf8("caf\u00e9 \u00ff\u00a0\u0080.doc"),
        QString::fromUtf8("\u65e5\u672c\u8a9e.jpg"),
        QString::fromUtf8("x\u0100y"),
        QString::fromUtf8("\U0001F600 smile.png"),
        QString(255, u'z'),
        QString(255, QChar(0x4E00)),
        QString(1, QChar(0xFF)) + QString(254, QChar(0x100)),
    };
    // About 12 MB of names: several blocks, both kinds at every alignment.
    constexpr std::uint32_t kCount = 40'000;
    // The number is appended before the cut: i = 10 takes sample 1 and gives report.txt10, while
    // the samples of 255 units lose the number and stay as they are. Both loops call this, so the
    // expected names need not be stored.
    const auto nameFor = [&](std::uint32_t i) {
        const QString& base = samples[i % std::size(samples)];
        return (base + QString::number(i)).left(255);
    };
    for (std::uint32_t i = 0; i < kCount; ++i) {
        FoundEntryRecord r = fileRecord(1000 + i, 5);
        store.AddFoundEntry(r, nameFor(i), kScannerNtfs);
    }
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const FoundEntryHandle* h = store.entriesById(1000 + i).at(0);
        ASSERT_EQ(store.nameOf(h), nameFor(i)) << i;
        ASSERT_EQ(h->name(), nameFor(i)) << i;
    }
}

// Names of every short length read back whole, all below 256 or with one
// wider unit wherever it stands (also where only the last, overlapping
// step of eight or sixteen units sees it).
TEST_F(StoreTest, NamesOfEveryShortLengthReadBackWhereverAWideUnitStands)
{
    store.CreateResultRoot(kScannerNtfs);
    std::vector<QString> names;
    // A length adds its plain name, the same name with a last unit of 0xE9, and one name per
    // position, that is length + 2 names. For lengths 1 to 40 this makes 900.
    for (int length = 1; length <= 40; ++length) {
        QString name;
        for (int i = 0; i < length; ++i)
            name.append(QChar(u'a' + i % 26));
        names.push_back(name);
        // 0xE9 lies beyond ASCII but below 256, so it tests the upper half of what fits in one
        // byte.
        name[length - 1] = QChar(0xE9);
        names.push_back(name);
        for (int wide = 0; wide < length; ++wide) {
            QString withWide = names[names.size() - 2];
            withWide[wide] = QChar(0x4E2D);
            names.push_back(withWide);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        FoundEntryRecord r = fileRecord(1000 + static_cast<std::uint32_t>(i), 5);
        store.AddFoundEntry(r, names[i], kScannerNtfs);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FoundEntryHandle* h = store.entriesById(1000 + static_cast<std::uint32_t>(i)).at(0);
        ASSERT_EQ(store.nameOf(h), names[i]) << i;
    }
}

// A folder whose parents lead back to it goes under the lost folders, in
// whatever order the folders of the chain arrive; chains that do not close
// keep their parents.
TEST_F(StoreTest, FoldersThatCloseACycleGoUnderTheLostFolders)
{
    struct Folder {
        std::uint32_t id;
        std::uint32_t parent;
        bool typeView = false;   // a record of the file-type view
    };
    struct Case {
        const char* what;
        std::vector<Folder> folders;
        std::uint32_t checked;      // the folder whose parent is asked
        std::uint32_t parent;       // what it must be
    };
    const std::uint32_t lost = ReservedFolderId::kNtfsLostFolders;
    // Folders are added in the order written. In the closed chain 12 points to 11 and 11 to 10,
    // which is not there yet. When 10 arrives with parent 12, the way up runs 12, 11, 10 and meets
    // the newcomer, so 10 gets the lost folders as its parent. In the open chain 10 arrives with
    // parent 5, the root, and keeps it.
    const Case cases[] = {
        {"its own parent", {{10, 10}}, 10, lost},
        {"parents first", {{10, 5}, {11, 10}, {12, 11}}, 12, 11},
        {"children first, open chain", {{12, 11}, {11, 10}, {10, 5}}, 10, 5},
        {"children first, closed chain", {{12, 11}, {11, 10}, {10, 12}}, 10, lost},
        {"closed at the second folder", {{11, 10}, {10, 11}}, 10, lost},
        {"a long chain closed at its far end",
         {{20, 21}, {21, 22}, {22, 23}, {23, 24}, {24, 25}, {25, 26}, {26, 20}}, 26, lost},
        {"a second folder of an id in the chain", {{10, 5}, {11, 10}, {10, 11}}, 10, lost},
        {"through a record of the file-type view", {{300, 20, true}, {20, 300}}, 20, lost},
        {"beside a record of the file-type view", {{300, 21, true}, {20, 300}}, 20, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.release();
        store.CreateResultRoot(kScannerNtfs);
        for (const Folder& f : c.folders) {
            FoundEntryRecord r = folderRecord(f.id, f.parent, kEntryNtfs);
            // A ring may run through the file-type view: 300 in 20 and 20 in 300 close one, so 20
            // is moved. With 300 in 21 the way up from 20 does not come back, and 20 keeps 300 as
            // its parent.
            if (f.typeView) {
                r.typeFolderId = f.parent;
                ASSERT_NE(store.AddTypeViewRecord(r, QStringLiteral("view")), nullptr);
            } else {
                store.AddFoundEntry(r, QStringLiteral("f%1").arg(f.id), kScannerNtfs);
            }
        }
        // at(0) is the newest entry of the id. This matters where folder 10 is added twice: the
        // second one, whose parent 11 leads to the first 10, is the one that was moved.
        const FoundEntryHandle* h = store.entriesById(c.checked).at(0);
        EXPECT_EQ(h->record.parentId, c.parent);
    }
}

TEST_F(StoreTest, AJpgIsFiledUnderItsFolderAndItsType)
{
    store.CreateResultRoot(kScannerFat);
    FoundEntryRecord folder = folderRecord(10, 1);
    store.AddFoundEntry(folder, QStringLiteral("DCIM"), kScannerFat);
    FoundEntryRecord jpg = fileRecord(11, 10);
    store.AddFoundEntry(jpg, QStringLiteral("holiday.jpg"), kScannerFat);

    FoundEntryHandle* h = store.entriesById(11).at(0);
    EXPECT_EQ(h->record.viewKind, 3);
    EXPECT_EQ(h->record.typeFolderId, kJpgFolder);
    EXPECT_EQ(h->record.typeMark, kMarked);
    EXPECT_EQ(store.childrenOf(10), std::vector<FoundEntryHandle*>{h});
    EXPECT_EQ(store.childrenOf(kJpgFolder), std::vector<FoundEntryHandle*>{h});
    EXPECT_EQ(store.filesInTypeFolder(kJpgFolder), std::vector<FoundEntryHandle*>{h});
    EXPECT_EQ(store.parentIdsById(11), (std::vector<std::uint32_t>{10, kJpgFolder})) << "tree parent first";
    EXPECT_EQ(store.typeFoldersInUse(), QList<std::uint32_t>{kJpgFolder});
    EXPECT_EQ(store.typeFoldersByGroup(kTypeGroupPhotos), QList<std::uint32_t>{kJpgFolder});
    EXPECT_EQ(store.typeGroupsInUse(), QList<std::uint32_t>{kTypeGroupPhotos});
    // The folder DCIM was added too, so a count of 1 shows that folders do not raise it.
    EXPECT_EQ(app.scan.TreeFileCount.load(), 1u);
    // The list copy carries the filing too.
    EXPECT_EQ(store.listRecord(h).typeFolderId, kJpgFolder);

    // A second file of the type changes neither list; a PNG adds its folder.
    FoundEntryRecord second = fileRecord(12, 10);
    store.AddFoundEntry(second, QStringLiteral("b.JPG"), kScannerFat);
    EXPECT_EQ(store.typeFoldersInUse(), QList<std::uint32_t>{kJpgFolder});
    EXPECT_EQ(store.typeFoldersByGroup(kTypeGroupPhotos), QList<std::uint32_t>{kJpgFolder});
    FoundEntryRecord png = fileRecord(13, 10);
    store.AddFoundEntry(png, QStringLiteral("c.png"), kScannerFat);
    EXPECT_EQ(store.typeFoldersByGroup(kTypeGroupPhotos), (QList<std::uint32_t>{kJpgFolder + 1, kJpgFolder}));
    EXPECT_EQ(store.typeGroupsInUse(), QList<std::uint32_t>{kTypeGroupPhotos});
    // The root is 1 and DCIM 2, which makes holiday.jpg 3 and b.JPG 4.
    EXPECT_EQ(numbers(store.filesInTypeFolder(kJpgFolder)), (std::vector<std::uint32_t>{4, 3})) << "newest first";

    // A name without extension has no group: stored, not filed.
    FoundEntryRecord plain = fileRecord(14, 10);
    // A value set beforehand shows that the store leaves the field alone when there is no group;
    // with 0 here, untouched and cleared would look the same.
    plain.typeFolderId = 77;
    store.AddFoundEntry(plain, QStringLiteral("README"), kScannerFat);
    FoundEntryHandle* p = store.entriesById(14).at(0);
    EXPECT_EQ(p->record.viewKind, 0);
    EXPECT_EQ(p->record.typeFolderId, 77u) << "left as the caller set it";
    EXPECT_TRUE(store.filesInTypeFolder(kNoExtFolder).empty());
    EXPECT_EQ(store.parentIdsById(14), std::vector<std::uint32_t>{10});
}

TEST_F(StoreTest, SameIdFromTwoFileSystemsAndNewestFirst)
{
    store.CreateResultRoot(kScannerFat);
    FoundEntryRecord ntfsFolder = folderRecord(40, ReservedFolderId::kOtherFamilyFolders, kEntryNtfs);
    // For scanner code 99 the store corrects nothing: the reserved parent and the record's own
    // NTFS code are kept as given.
    store.AddFoundEntry(ntfsFolder, QStringLiteral("ntfs dir"), 99);
    FoundEntryRecord fatFolder = folderRecord(40, 1, kEntryFat);
    store.AddFoundEntry(fatFolder, QStringLiteral("fat dir"), kScannerFat);

    const std::vector<FoundEntryHandle*> both = store.entriesById(40);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(store.nameOf(both[0]), QStringLiteral("fat dir")) << "newest first";
    EXPECT_EQ(nameOf(40, kEntryNtfs), QStringLiteral("ntfs dir"));
    EXPECT_EQ(nameOf(40, kEntryFat), QStringLiteral("fat dir"));
    EXPECT_EQ(store.parentIdsById(40), (std::vector<std::uint32_t>{1, ReservedFolderId::kOtherFamilyFolders}));

    for (std::uint32_t id = 50; id < 55; ++id) {
        FoundEntryRecord r = fileRecord(id, 40);
        store.AddFoundEntry(r, QStringLiteral("x.bin"), kScannerFat);
    }
    // The root and the two folders took numbers 1 to 3, so the five files are 4 to 8.
    EXPECT_EQ(numbers(store.childrenOf(40)), (std::vector<std::uint32_t>{8, 7, 6, 5, 4}));
}

TEST_F(StoreTest, FolderItemsOnlyUnderParentsThatHaveOne)
{
    store.CreateResultRoot(kScannerNtfs);
    batches.ops.clear();
    // Parent 5 is the NTFS root, which has a tree item, so this folder gets one. Parent 999 has no
    // entry, so orphan gets none, and neither does sub, because its parent 30 has no item to hang
    // it on. child comes later and still finds its place under 20.
    FoundEntryRecord shown = folderRecord(20, 5, kEntryNtfs);
    shown.flags = kEntryDeleted;
    store.AddFoundEntry(shown, QStringLiteral("shown"), kScannerNtfs);
    FoundEntryRecord orphan = folderRecord(30, 999, kEntryNtfs);
    store.AddFoundEntry(orphan, QStringLiteral("orphan"), kScannerNtfs);
    FoundEntryRecord sub = folderRecord(31, 30, kEntryNtfs);
    store.AddFoundEntry(sub, QStringLiteral("sub"), kScannerNtfs);
    FoundEntryRecord child = folderRecord(21, 20, kEntryNtfs);
    store.AddFoundEntry(child, QStringLiteral("child"), kScannerNtfs);
    store.flushPending();

    const std::vector<TreeOp> folders = batches.of(TreeOp::Folder);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].name, QStringLiteral("shown"));
    EXPECT_TRUE(folders[0].deleted);
    EXPECT_EQ(folders[0].parentNode, store.resultRootNode());
    EXPECT_EQ(folders[1].name, QStringLiteral("child"));
    EXPECT_EQ(folders[1].parentNode, folders[0].node);
    // 0 and nullopt differ: 0 means the id is known but has no tree item, nullopt that the id was
    // not entered.
    EXPECT_EQ(store.treeNodeById(30), 0u) << "entered without an item";
    EXPECT_EQ(store.treeNodeById(31), 0u);
    EXPECT_EQ(store.treeNodeById(999), std::nullopt);
    EXPECT_EQ(store.entriesById(30).size(), 1u);
    EXPECT_EQ(store.entriesById(31).size(), 1u);
    EXPECT_EQ(store.lastFolderNode(), folders[0].node);
}

TEST_F(StoreTest, ExpansionCadence)
{
    struct Case {
        const char* what;
        bool showPreview;
        bool imageSource;
        std::uint32_t expandCount;   // 0: absent
        std::vector<std::uint32_t> expectedAt;
    };
    // With 1,100 folders a step of 512 is reached twice, at 512 and 1,024, and a step of 300 three
    // times. With the preview setting off, or an image as the source, no expansion is sent at all.
    const Case cases[] = {
        {"default 512", true, false, 0, {512, 1024}},
        {"every 300", true, false, 300, {300, 600, 900}},
        {"preview off", false, false, 0, {}},
        {"image source", true, true, 0, {}},
    };
    for (const Case& c : cases) {
        // The count of folder items survives a release. With one store for all cases the second
        // would start at 1,100, and its expansions would fall at other places.
        FoundEntryStore fresh(app);   // its own count of folder items
        BatchRecorder rec(fresh);
        if (c.expandCount)
            settings.store().setProductValue(QStringLiteral("TreeExpandCount"), c.expandCount);
        else
            settings.store().setProductValue(QStringLiteral("TreeExpandCount"), QVariant());
        settings.store().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), c.showPreview);
        app.drives.ImageSourceActive = c.imageSource ? 1 : 0;
        fresh.CreateResultRoot(kScannerNtfs);   // reads the settings
        for (std::uint32_t i = 1; i <= 1100; ++i) {
            FoundEntryRecord r = folderRecord(100 + i, 5, kEntryNtfs);
            fresh.AddFoundEntry(r, QString(), kScannerNtfs);
        }
        fresh.flushPending();
        std::vector<std::uint32_t> at;
        std::uint32_t folderItems = 0;
        for (const TreeOp& op : rec.ops) {
            if (op.kind == TreeOp::Folder)
                ++folderItems;
            if (op.kind == TreeOp::Expand) {
                EXPECT_EQ(op.id, 5u) << "the parent is expanded";
                // An expansion is placed by the number of Folder operations recorded before it, so
                // the check depends on the recorder keeping the order in which they were sent.
                at.push_back(folderItems);
            }
        }
        EXPECT_EQ(at, c.expectedAt) << c.what;
        int headerWidths = 0;
        for (const TreeOp& op : rec.of(TreeOp::Folder))
            headerWidths += op.setHeaderWidth;
        EXPECT_EQ(headerWidths, 9) << "only the first nine folder items of the run";
    }
    app.drives.ImageSourceActive = 0;
}

TEST_F(StoreTest, RunningPreviewCadence)
{
    settings.store().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    settings.store().setProductValue(QStringLiteral("PreviewCount"), 0);
    store.CreateResultRoot(kScannerFat);
    EXPECT_EQ(store.scanSettings().previewCount, 10u);

    std::vector<std::pair<QString, int>> previews;
    // Sender and receiver live in one thread, so the lambda runs inside the emit and previews can
    // be checked without an event loop.
    QObject::connect(&store, &FoundEntryStore::previewRequested, &store,
                     [&](const FoundEntrySnapshot& s, int mode) { previews.emplace_back(s.name, mode); });
    std::uint32_t id = 100;
    auto add = [&](const QString& name, std::uint64_t size, int scanner = kScannerFat) {
        FoundEntryRecord r = fileRecord(++id, 1, size);
        store.AddFoundEntry(r, name, scanner);
    };
    const int start = now;
    add(QStringLiteral("first.txt"), 10);   // the first file starts the timer
    now = start + 500;
    add(QStringLiteral("early.jpg"), 100);
    EXPECT_TRUE(previews.empty()) << "nothing during the first second";
    now = start + 20'000;
    // max.jpg has exactly the largest allowed size and is previewed; big.jpg is one over it.
    // Neither that file, nor the text file, nor the jpg from the optical scanner, nor odd.jpg at
    // 21 s brings a preview, so one is recorded in all.
    add(QStringLiteral("max.jpg"), kRunningPreviewMaxSize);
    add(QStringLiteral("big.jpg"), kRunningPreviewMaxSize + 1);
    add(QStringLiteral("notes.txt"), 10);
    add(QStringLiteral("cd.jpg"), 10, kScannerOptical);
    now = start + 21'000;
    add(QStringLiteral("odd.jpg"), 10);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].first, QStringLiteral("max.jpg"));
    EXPECT_EQ(previews[0].second, kScannerFat);

    // Minute 30 restarts the timer.
    now = start + 30 * 60'000;
    add(QStringLiteral("m30.jpg"), 10);
    EXPECT_EQ(previews.size(), 2u);
    now += 500;
    add(QStringLiteral("after.jpg"), 10);
    EXPECT_EQ(previews.size(), 2u) << "the timer was restarted";

    // Preview switch off: nothing.
    settings.store().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), false);
    // Changing the stored setting is followed by reloadSettings so that the store takes it up
    // without a new root. The 10 s added next carry off.jpg past the restarted first second, so
    // that is not what holds it back.
    store.reloadSettings();
    now += 10'000;
    add(QStringLiteral("off.jpg"), 10);
    EXPECT_EQ(previews.size(), 2u);
}

TEST_F(StoreTest, AddFolderEntryPlacesOrphansUnderTheLostNodeAndExpandsOnSchedule)
{
    settings.store().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    // Here the root is made in two calls, the record with id 2 first and its tree item after it,
    // where the other tests use CreateResultRoot.
    store.CreateRootRecord(2);
    store.CreateRootItem();
    batches.ops.clear();
    app.scan.FoundEntryCount = 0;

    FoundEntryRecord a = folderRecord(16, 2, kEntryHfs);
    EXPECT_TRUE(store.AddFolderEntry(a, QStringLiteral("Users")));
    // Unlike AddFoundEntry, AddFolderEntry raises the counters itself, from 0 to 1 here.
    EXPECT_EQ(app.scan.FoundEntryCount.load(), 1u);
    EXPECT_EQ(app.scan.FoundFolderCount.load(), 1u);
    // Parent 39 is unknown, so the item goes under the root and 39 is entered with the root's
    // node. The sibling 41 then finds its place through that entry. The record itself keeps 39 as
    // its parent.
    FoundEntryRecord orphan = folderRecord(40, 39, kEntryHfs);
    EXPECT_TRUE(store.AddFolderEntry(orphan, QString()));
    FoundEntryRecord sibling = folderRecord(41, 39, kEntryHfs);
    EXPECT_TRUE(store.AddFolderEntry(sibling, QStringLiteral("sib")));
    store.flushPending();

    const std::vector<TreeOp> items = batches.of(TreeOp::FolderEntry);
    ASSERT_EQ(items.size(), 3u);
    const std::uint32_t root = store.resultRootNode();
    EXPECT_EQ(items[0].parentNode, root);
    EXPECT_EQ(items[1].parentNode, root) << "an orphan goes under the root, not under Users";
    EXPECT_EQ(items[1].name, QStringLiteral("40"));
    EXPECT_EQ(items[2].parentNode, root);
    EXPECT_EQ(store.treeNodeById(39), root);
    EXPECT_EQ(store.parentIdsById(40), std::vector<std::uint32_t>{39});
    EXPECT_TRUE(store.parentIdsByStartLocation(40).empty());

    // With an "HFS Folders" node, orphans go there.
    FoundEntryRecord hfsFolders = folderRecord(ReservedFolderId::kHfsFolders, 2, kEntryHfs);
    store.AddFolderEntry(hfsFolders, QStringLiteral("HFS Folders"));
    FoundEntryRecord lost = folderRecord(60, 59, kEntryHfs);
    store.AddFolderEntry(lost, QStringLiteral("lost"));
    store.flushPending();
    EXPECT_EQ(batches.of(TreeOp::FolderEntry).back().parentNode, *store.treeNodeById(ReservedFolderId::kHfsFolders));
    // Once the HFS+ engine's "Lost Folders" exists, HFS orphans (and the
    // later children of their missing parent) go there instead.
    FoundEntryRecord plusLost = folderRecord(ReservedFolderId::kHfsPlusLostFolders, 2, kEntryHfs);
    store.AddFolderEntry(plusLost, QStringLiteral("Lost Folders"));
    // A missing parent not used before is needed here: 39 and 59 were already tied to the node
    // their first child was given, and would not show the new place.
    FoundEntryRecord lostAgain = folderRecord(62, 61, kEntryHfs);
    store.AddFolderEntry(lostAgain, QStringLiteral("lost again"));
    FoundEntryRecord lostSibling = folderRecord(63, 61, kEntryHfs);
    store.AddFolderEntry(lostSibling, QStringLiteral("its sibling"));
    store.flushPending();
    const std::vector<TreeOp> placed = batches.of(TreeOp::FolderEntry);
    ASSERT_GE(placed.size(), 2u);
    const std::uint32_t plusLostNode = *store.treeNodeById(ReservedFolderId::kHfsPlusLostFolders);
    EXPECT_EQ(placed[placed.size() - 2].parentNode, plusLostNode);
    EXPECT_EQ(placed.back().parentNode, plusLostNode);

    // Expansions: folders 1-4, then every 4096th (which resets the count).
    store.resetScanState();
    batches.ops.clear();
    std::vector<std::uint32_t> at;
    for (std::uint32_t i = 1; i <= 4100; ++i) {
        FoundEntryRecord r = folderRecord(1000 + i, 16, kEntryHfs);
        store.AddFolderEntry(r, QString());
        // Flushing after each add ties a recorded expansion to folder i. At 4,096 the count starts
        // again, so 4,097 to 4,100 are folders 1 to 4 of the next round and are expanded too.
        store.flushPending();
        if (!batches.of(TreeOp::Expand).empty()) {
            at.push_back(i);
            batches.ops.clear();
        }
    }
    EXPECT_EQ(at, (std::vector<std::uint32_t>{1, 2, 3, 4, 4096, 4097, 4098, 4099, 4100}));

    app.scan.StopRequested = 1;
    FoundEntryRecord stopped = folderRecord(9999, 16, kEntryHfs);
    EXPECT_FALSE(store.AddFolderEntry(stopped, QString()));
    app.scan.StopRequested = 0;
}

TEST_F(StoreTest, RenameChangesTheHandleOfThatFolderOnly)
{
    store.CreateResultRoot(kScannerFat);
    // Two folders with id 40: an NTFS one listed by the deep scan and the FAT one.
    FoundEntryRecord ntfs = folderRecord(40, ReservedFolderId::kOtherFamilyFolders, kEntryNtfs);
    // The two folders share id 40 but differ in start location, 700 and 800. The rename for 800
    // must reach the FAT folder although the id also fits the NTFS one.
    ntfs.startLocation = 700;
    store.AddFoundEntry(ntfs, QStringLiteral("NTFSDIR"), 99);
    FoundEntryRecord fat = folderRecord(40, 1, kEntryFat);
    fat.startLocation = 800;
    fat.modifyTime = 1;
    store.AddFoundEntry(fat, QStringLiteral("FATDIR~1"), kScannerFat);
    store.flushPending();
    batches.ops.clear();

    // No entry starts at 12345, so this rename changes nothing and sends no operation; that is why
    // a single Rename is expected at the end.
    FoundEntryRecord unknown = folderRecord(41, 1);
    unknown.startLocation = 12345;
    store.ReplaceFoundDirName(unknown, QStringLiteral("nothing"));

    FoundEntryRecord entry = folderRecord(40, 1);
    entry.startLocation = 800;
    entry.modifyTime = 0x1122;
    entry.createTime = 0x3344;
    store.ReplaceFoundDirName(entry, QStringLiteral("Long Folder Name"));
    store.flushPending();

    FoundEntryHandle* renamed = store.entryById(40, kEntryFat);
    EXPECT_EQ(store.nameOf(renamed), QStringLiteral("Long Folder Name"));
    EXPECT_EQ(renamed->record.modifyTime, 0x1122u);
    EXPECT_EQ(renamed->record.createTime, 0x3344u);
    EXPECT_EQ(store.listRecord(renamed).modifyTime, 1u) << "the list copy keeps its times";
    EXPECT_EQ(nameOf(40, kEntryNtfs), QStringLiteral("NTFSDIR"));
    const std::vector<TreeOp> renames = batches.of(TreeOp::Rename);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].node, renamed->number());
    EXPECT_EQ(renames[0].name, QStringLiteral("Long Folder Name"));
}

// Blocks kept beside a few entries among many, and the start index made
// when it is first read and caught up after later adds.
TEST_F(StoreTest, BlocksOfSomeEntriesAndTheStartIndexAfterLaterAdds)
{
    store.CreateResultRoot(kScannerHfs);
    constexpr std::uint32_t kCount = 3000;
    const auto add = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) {
            FoundEntryRecord r = fileRecord(100 + i, 2, 10, kEntryHfs);
            // The starts run through 50 values, 7000 to 7049. 7003 comes up at i = 3, 53, 103 and
            // so on: 30 times in the first 1,500 entries and 60 times in 3,000.
            r.startLocation = 7000 + i % 50;
            if (i % 7 == 0) {
                auto fork = std::make_shared<HfsForkBlock>();
                // The cast keeps the low byte, so i = 700 is stored as 188; the check below uses
                // the same cast.
                fork->bytes[0] = static_cast<std::uint8_t>(i);
                r.hfsForkBlock = fork;
            }
            store.AddFoundEntry(r, i % 2 ? QStringLiteral("f%1.jpg").arg(i) : QString(), kScannerHfs);
        }
    };
    add(0, kCount / 2);
    EXPECT_EQ(store.parentIdsByStartLocation(7003).size(), static_cast<std::size_t>(kCount / 2 / 50));
    add(kCount / 2, kCount);
    EXPECT_EQ(store.parentIdsByStartLocation(7003).size(), static_cast<std::size_t>(kCount / 50));
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const FoundEntryHandle* h = store.entriesById(100 + i).at(0);
        const FoundEntryRecord r = store.entryRecord(h);
        // Entries between those with a block must come back with a null pointer, not with a
        // neighbour's block.
        ASSERT_EQ(r.hfsForkBlock != nullptr, i % 7 == 0) << i;
        if (r.hfsForkBlock) {
            EXPECT_EQ(r.hfsForkBlock->bytes[0], static_cast<std::uint8_t>(i));
        }
        EXPECT_EQ(store.nameOf(h), i % 2 ? QStringLiteral("f%1.jpg").arg(i) : QString::number(100 + i));
    }
}

TEST_F(StoreTest, ListAndHandleCopiesAndRelease)
{
    store.CreateResultRoot(kScannerHfs);
    auto fork = std::make_shared<HfsForkBlock>();
    fork->bytes[0] = 0xAB;
    auto region = std::make_shared<PreviewRegion>(PreviewRegion{1, 2, 3, 4});
    FoundEntryRecord file = fileRecord(30, 2, 5000, kEntryHfs);
    file.hfsForkBlock = fork;
    file.previewRegion = region;
    file.extraKind = kExtraPreviewRegion;
    file.cameraCode = 7;
    file.kindBits = 0x40;
    file.originRef = 0x123456789;
    store.AddFoundEntry(file, QStringLiteral("movie.bin"), kScannerHfs);
    FoundEntryHandle* h = store.entriesById(30).at(0);

    h->record.treeMark = kNotMarked;   // a view unmarks the handle copy
    // Takes the entry's number, not its id, and changes the list copy alone; the handle copy keeps
    // parent 2.
    store.setListParentId(h->number(), 77);
    const FoundEntryRecord handleCopy = store.entryRecord(h);
    const FoundEntryRecord listCopy = store.listRecord(h);
    EXPECT_EQ(handleCopy.treeMark, kNotMarked);
    EXPECT_EQ(listCopy.treeMark, kMarked);
    EXPECT_EQ(listCopy.parentId, 77u);
    EXPECT_EQ(handleCopy.parentId, 2u);
    EXPECT_EQ(handleCopy.hfsForkBlock->bytes[0], 0xAB);
    EXPECT_EQ(*listCopy.previewRegion, *region);
    EXPECT_EQ(listCopy.originRef, 0x123456789u);
    EXPECT_EQ(listCopy.cameraCode, 7);
    // The stored 88 bytes of a list copy round-trip without the links.
    FoundEntryRecord decoded = *FoundEntryRecord::decode(listCopy.encode());
    // The encoded bytes do not carry the shared blocks, so the pointers are copied over before the
    // whole records are compared.
    decoded.hfsForkBlock = listCopy.hfsForkBlock;
    decoded.previewRegion = listCopy.previewRegion;
    EXPECT_EQ(decoded, listCopy);

    std::vector<std::uint32_t> walk;
    store.forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle*) { walk.push_back(r.id); });
    EXPECT_EQ(walk, (std::vector<std::uint32_t>{2, 30})) << "from the root, in the order found";

    const std::uint32_t counted = store.folderItemCounter();
    // file, the two copies and decoded hold the block as well, so the count is compared with its
    // value before the release: exactly one reference, the store's, must go.
    const long forkUsers = fork.use_count();
    store.release();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.entriesById(30).empty());
    EXPECT_TRUE(store.childrenOf(2).empty());
    EXPECT_EQ(store.treeNodeById(2), std::nullopt);
    EXPECT_EQ(store.folderItemCounter(), counted);
    EXPECT_EQ(batches.ops.back().kind, TreeOp::Reset);
    EXPECT_EQ(fork.use_count(), forkUsers - 1) << "the store let go of the block";
}

TEST(StoreFiling, TheCatalogueFilesAJpgUnderItsTypeFolderAndPhotos)
{
    ScratchSettings settings;
    GlobalApp app;
    FoundEntryStore store(app);
    // No filing is set here, so the built-in catalogue does the work. A quick scan must file the
    // JPG by the Common family, a deep scan with the NTFS scanner by the Ntfs family; the flags
    // are set before the root because it takes them over.
    for (bool deep : {false, true}) {
        app.scan.QuickScanFlag = deep ? 0 : 1;
        app.scan.DeepScanFlag = deep ? 1 : 0;
        store.CreateResultRoot(kScannerNtfs);   // takes the scan's flags
        FoundEntryRecord folder = folderRecord(64, 5, kEntryNtfs);
        store.AddFoundEntry(folder, QStringLiteral("Pictures"), kScannerNtfs);
        FoundEntryRecord jpg = fileRecord(65, 64, 1000, kEntryNtfs);
        store.AddFoundEntry(jpg, QStringLiteral("IMG_0001.JPG"), kScannerNtfs);

        const TypeFolderFamily family = deep ? TypeFolderFamily::Ntfs : TypeFolderFamily::Common;
        const std::uint32_t expected = *builtinTypeFolderId(QStringLiteral("JPG"), family);
        FoundEntryHandle* h = store.entryById(65, kEntryNtfs);
        EXPECT_EQ(h->record.typeFolderId, expected) << deep;
        EXPECT_EQ(store.filesInTypeFolder(expected), std::vector<FoundEntryHandle*>{h});
        EXPECT_EQ(store.childrenOf(64), std::vector<FoundEntryHandle*>{h});
        EXPECT_EQ(store.parentIdsById(65), (std::vector<std::uint32_t>{64, expected}));
        EXPECT_EQ(store.typeFoldersByGroup(kTypeGroupPhotos), QList<std::uint32_t>{expected});
        EXPECT_EQ(store.typeGroupsInUse(), QList<std::uint32_t>{kTypeGroupPhotos});
        EXPECT_EQ(store.typeFolders().GetTypeFolderName(expected, typeFolderFlagsOf(app)).left(4), QStringLiteral("JPEG"));
    }
}

TEST(StoreOwnership, GlobalAppHoldsOneStoreUntilReleaseOnClose)
{
    ScratchSettings settings;
    GlobalApp app;
    EXPECT_EQ(app.store.FoundEntries, nullptr);
    // A weak_ptr leaves the ownership with app. A shared_ptr here would keep the store alive past
    // ReleaseOnClose, and expired() could not become true.
    std::weak_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    EXPECT_EQ(FoundEntryStore::of(app), store.lock());
    store.lock()->CreateResultRoot(kScannerFat);
    app.ReleaseOnClose(GlobalApp::KeepMainWindow);
    EXPECT_TRUE(store.expired());
}
