// The file-type view (source root, groups, type folders and their rows), the
// list of a type folder's files, and the optical result tree's items: on
// hand-made results for the rules and on scans of real FAT and NTFS images
// with pictures and documents.
#include "results/type_view.h"
#include "results/tests/scan_window_fixture.h"

#include "core/optical_drives.h"
#include "results/file_list.h"
#include "results/optical_tree.h"
#include "found/tests/store_test_support.h"
#include "widgets/wait_dialogs.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace filelist;

namespace {

// Folder ids the tests without a deep scan expect for JPEG and DOC. A deep scan splits a type by
// file system family, so these two ids fit only results where one folder serves the whole type.
constexpr std::uint32_t kJpegCommon = kTypeFolderBase + 12;
constexpr std::uint32_t kDocCommon = kTypeFolderBase + 53;

// Reads column 0 of the direct children in tree order, so a comparison with a list checks the
// order as well as the names. Grandchildren are not visited, and the item must not be null.
QStringList childCaptions(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Files of one name pattern go to a folder of no family, in the photos group.
// Every other name is filed by the catalogue.
class FamilylessFiling : public TypeFiling {
public:
    // The wrapped catalogue works on the numbering passed in, which the deep scan test takes from
    // the store itself. The wrapper adds no numbering of its own.
    explicit FamilylessFiling(TypeFolderNumbering& numbering) : m_catalogue(numbering) {}
    void beginScan(const GlobalApp& app) override { m_catalogue.beginScan(app); }
    void forget() override { m_catalogue.forget(); }
    std::uint32_t typeGroup(const QString& name) override
    {
        // The suffix test is case-sensitive, so "c.zzz" lands in photos while "c.ZZZ" would go to
        // the catalogue. typeFolder must test the same pattern, or a file's group and its folder
        // would come from different rules.
        return name.endsWith(QLatin1String(".zzz")) ? kTypeGroupPhotos : m_catalogue.typeGroup(name);
    }
    std::uint32_t viewableImageGroup(const QString& name) override { return m_catalogue.viewableImageGroup(name); }
    std::uint32_t typeFolder(const QString& name, int fsCode) override
    {
        // 2,600,000,000 is above 2,147,483,647 but below 4,294,967,295, so the id fits
        // std::uint32_t and would turn negative if it passed through a signed 32-bit number.
        return name.endsWith(QLatin1String(".zzz")) ? 2'600'000'000u : m_catalogue.typeFolder(name, fsCode);
    }

private:
    CatalogueTypeFiling m_catalogue;
};

} // namespace

class TypeViewTest : public ScanWindowTest {
protected:
    // The global app outlives a single test, so what the tests here set on it is put back. This
    // also covers a test that an ASSERT ended early, before its own cleanup lines.
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.QuickScanFlag = 0;
        app.scan.DeepScanFlag = 0;
        app.scan.ListFillInProgress = 0;
        app.ui.DpiScale = 1.0f;
        app.drives.OpticalSource = 0;
        // Tests point this at a CCDInfo on their own stack. That object is gone once the test body
        // has returned, so the pointer is cleared before the base class tears down.
        app.drives.OpticalDriveInfo = nullptr;
        ScanWindowTest::TearDown();
    }

    // An NTFS volume labelled Data at E:\ as the current drive.
    void chooseNtfsVolume()
    {
        // The list is held in the fixture because the app is given the address of a node inside
        // it.
        volumeList = std::make_shared<DriveList>();
        DriveListNode& node = volumeList->append(kVolume, 257);
        node.volume = VolumeRecord{};
        // This code and the NTFS family together give the source root id 5 and file system code 2,
        // which the tests then expect in the tree.
        node.volume->fsCode = kFsNtfs;
        node.volume->fsFamily = kFamilyNtfs;
        node.volume->label = QStringLiteral("Data");
        // The caption shows the root path without its backslash: label "Data" and this path become
        // "Data (E:)".
        node.volume->rootPath = QStringLiteral("E:\\");
        GlobalAppInstance().drives.setCurrentDrive(volumeList, &node);
    }

    // Makes the window first and then reads the store from the global app, so the pointer names
    // the store in place once the window exists. Each call overwrites the pointer, and a test with
    // several windows must use the latest one.
    ScanResults* windowWithStore()
    {
        ScanResults* w = newWindow();
        store = GlobalAppInstance().store.FoundEntries.get();
        return w;
    }

    // Adds one file as a scanner would report it. The parent is the id of its folder in the scan's
    // tree, not of a type folder; filing by type follows from the name and the file system code.
    void addFile(std::uint32_t id, std::uint32_t parent, const QString& name, std::uint8_t fsCode, int scanner,
                 std::uint64_t size = 100)
    {
        FoundEntryRecord r = storetest::fileRecord(id, parent, size, fsCode);
        // No scan runs in the hand-made tests, so the helper raises the count of found files
        // itself.
        GlobalAppInstance().scan.FoundFileCount.fetch_add(1);
        store->AddFoundEntry(r, name, scanner);
    }

    // Returns the first row whose name matches exactly, case included, or null. An empty name
    // finds the row without a caption, since Qt treats a null and an empty QString as equal.
    QTreeWidgetItem* row(ScanResults* w, const QString& name)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(0) == name)
                return w->panes().fileList()->topLevelItem(i);
        return nullptr;
    }
    // Names in the order the list shows them now. Where that order is not the point of a check,
    // sortedRowNames is the one to use.
    QStringList rowNames(ScanResults* w)
    {
        QStringList names;
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            names << w->panes().fileList()->topLevelItem(i)->text(0);
        return names;
    }
    // Sorting without regard to case makes the result independent of the list's own sort column,
    // so "IMG_0001.JPG" comes before "old.jpg" whichever row was filled first.
    QStringList sortedRowNames(ScanResults* w)
    {
        QStringList names = rowNames(w);
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    // Walks the whole tree from the top, parents before children, and returns the first item with
    // this caption or null. Where a caption occurs twice, the one higher up in that walk wins.
    QTreeWidgetItem* leftItem(ScanResults* w, const QString& caption)
    {
        for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }

    // Keeps the nodes alive while the app's current drive points at one of them.
    std::shared_ptr<DriveList> volumeList;
    // Borrowed from the global app and never deleted here.
    FoundEntryStore* store = nullptr;
};

// Follows one small quick scan through the type view: the tree, the rows of each level, the marks
// copied from records to rows, the stored parent links, and the return to a view already built.
TEST_F(TypeViewTest, AQuickNtfsScanShowsItsGroupsTypeFoldersAndFiles)
{
    chooseNtfsVolume();
    GlobalAppInstance().scan.QuickScanFlag = 1;
    ScanResults* w = windowWithStore();
    store->CreateResultRoot(kScannerNtfs);
    // Documents arrive first; the groups still stand in code order.
    addFile(40, 5, QStringLiteral("letter.doc"), kEntryNtfs, kScannerNtfs, 2048);
    addFile(41, 5, QStringLiteral("IMG_0001.JPG"), kEntryNtfs, kScannerNtfs, 3000);
    // Built by hand because addFile has no parameter for flags, and the deleted flag must be set
    // before the record is added.
    FoundEntryRecord deleted = storetest::fileRecord(42, 5, 500, kEntryNtfs);
    deleted.flags = kEntryDeleted;
    store->AddFoundEntry(deleted, QStringLiteral("old.jpg"), kScannerNtfs);
    // Pending records are flushed first and then handed to the tree filler. Calling the filler
    // before the flush would leave it without these files.
    store->flushPending();
    w->treeFiller()->OnTreeBatchesReady();

    w->resultViews().showFileTypes();
    ASSERT_EQ(w->panes().leftTree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Data (E:)"));
    EXPECT_EQ(root->text(1), QStringLiteral("5"));
    // Column 2 holds the parent's id. The root has parent 0, the groups have 5, and the type
    // folders have the id of their group.
    EXPECT_EQ(root->text(2), QStringLiteral("0"));
    EXPECT_EQ(root->text(6), QStringLiteral("2"));
    // Column 7 is the depth: 0 for the root, 1 for a group and 2 for a type folder.
    EXPECT_EQ(root->text(7), QStringLiteral("0"));
    EXPECT_EQ(root->text(8), QStringLiteral("2"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(childCaptions(root), (QStringList{QStringLiteral("Photos"), QStringLiteral("Document")}));
    QTreeWidgetItem* photos = root->child(0);
    EXPECT_EQ(photos->text(1), QStringLiteral("2148481801"));   // unsigned, never negative
    EXPECT_EQ(photos->text(2), QStringLiteral("5"));
    EXPECT_EQ(photos->text(7), QStringLiteral("1"));
    // One folder takes both "IMG_0001.JPG" and the deleted "old.jpg", so neither the case of the
    // extension nor the deleted flag splits a type.
    EXPECT_EQ(childCaptions(photos), QStringList{QStringLiteral("JPEG")});
    QTreeWidgetItem* jpeg = photos->child(0);
    EXPECT_EQ(jpeg->text(1), QString::number(kJpegCommon));
    EXPECT_EQ(jpeg->text(2), QStringLiteral("2148481801"));
    EXPECT_EQ(jpeg->text(7), QStringLiteral("2"));
    EXPECT_EQ(jpeg->text(8), QStringLiteral("2"));
    EXPECT_EQ(childCaptions(root->child(1)), QStringList{QStringLiteral("DOC")});
    // A new view starts fully marked: the check box and the mark text in column 5 must agree on
    // each item, from the root down to the type folders.
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it) {
        EXPECT_EQ((*it)->checkState(0), Qt::Checked) << qPrintable((*it)->text(0));
        EXPECT_EQ((*it)->text(5), QStringLiteral("1"));
    }

    // The switch lists the groups: folder rows without size or date.
    EXPECT_EQ(sortedRowNames(w), (QStringList{QStringLiteral("Document"), QStringLiteral("Photos")}));
    QTreeWidgetItem* photosRow = row(w, QStringLiteral("Photos"));
    ASSERT_NE(photosRow, nullptr);
    EXPECT_EQ(photosRow->text(kKindColumn), QStringLiteral("Folder"));
    EXPECT_EQ(photosRow->text(kSizeTextColumn), QStringLiteral("--"));
    EXPECT_EQ(photosRow->text(kCreatedTextColumn), QString());
    EXPECT_EQ(photosRow->text(kIdColumn), QStringLiteral("2148481801"));
    EXPECT_EQ(photosRow->text(kParentIdColumn), QStringLiteral("5"));
    EXPECT_EQ(photosRow->text(kMarkColumn), QStringLiteral("1"));
    EXPECT_EQ(photosRow->text(kFsCodeColumn), QStringLiteral("2"));
    // Column 16 tells the kinds of row apart in this test: 1 for a folder, 2 for a file and 4 for
    // a deleted file.
    EXPECT_EQ(photosRow->text(16), QStringLiteral("1"));
    EXPECT_EQ(photosRow->checkState(0), Qt::Checked);

    // A click on the group lists its type folders, one on the type folder its files.
    Q_EMIT w->panes().leftTree()->itemClicked(photos, 0);
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("JPEG")});
    EXPECT_EQ(row(w, QStringLiteral("JPEG"))->text(kParentIdColumn), QStringLiteral("2148481801"));
    EXPECT_EQ(row(w, QStringLiteral("JPEG"))->text(kFsCodeColumn), QStringLiteral("2"));
    // The signal is emitted directly, so the handler runs without a mouse event or a visible
    // window.
    Q_EMIT w->panes().leftTree()->itemClicked(jpeg, 0);
    EXPECT_EQ(sortedRowNames(w), (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("old.jpg")}));
    QTreeWidgetItem* img = row(w, QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(img->text(kKindColumn), QStringLiteral("File"));
    // The parent shown is the type folder, although the file was added under folder 5. The row
    // describes its place in this view.
    EXPECT_EQ(img->text(kParentIdColumn), QString::number(kJpegCommon));
    EXPECT_EQ(img->text(kIdColumn), QStringLiteral("41"));
    // The size text is cut, not rounded: 3000 / 1024 is 2.9296..., which rounding would show as
    // 2.93.
    EXPECT_EQ(img->text(kSizeTextColumn), QStringLiteral("2.92 KB"));
    EXPECT_EQ(img->text(kSizeBytesColumn), QStringLiteral("3000"));
    EXPECT_EQ(img->text(16), QStringLiteral("2"));
    EXPECT_EQ(img->checkState(0), Qt::Checked);
    QTreeWidgetItem* old = row(w, QStringLiteral("old.jpg"));
    EXPECT_EQ(old->text(kKindColumn), QStringLiteral("Deleted File"));
    EXPECT_EQ(old->text(16), QStringLiteral("4"));
    EXPECT_TRUE(w->windowFrame().listFillProgress()->isHidden());

    // The group's records carry the marks the rows show.
    struct MarkCase {
        // One mark as the record stores it, the check state it must give, and the digit it must
        // put in the mark column. Partly marked is 2, not a value between 0 and 1.
        std::uint8_t mark;
        Qt::CheckState state;
        const char* text;
    };
    // Marked comes last so that the group and the folder leave the loop in the state they started
    // with.
    for (const MarkCase c : {MarkCase{kNotMarked, Qt::Unchecked, "0"}, MarkCase{kPartlyMarked, Qt::PartiallyChecked, "2"},
                             MarkCase{kMarked, Qt::Checked, "1"}}) {
        // The handles give access to the store's own records, so a mark written here is what the
        // next build reads. Rows already in the list are not touched by it.
        for (FoundEntryHandle* h : store->entriesById(kTypeGroupPhotos))
            h->record.typeMark = c.mark;
        for (FoundEntryHandle* h : store->entriesById(kJpegCommon))
            h->record.typeMark = c.mark;
        // The list is rebuilt after the records change, because the row takes its check state
        // while it is being made. The 5 is the id of the source root whose groups are listed.
        typeview::BuildTypeTree(*w, 5);
        EXPECT_EQ(row(w, QStringLiteral("Photos"))->checkState(0), c.state);
        EXPECT_EQ(row(w, QStringLiteral("Photos"))->text(kMarkColumn), QLatin1String(c.text));
        typeview::BuildTypeFolderLevel(*w, kTypeGroupPhotos);
        EXPECT_EQ(row(w, QStringLiteral("JPEG"))->checkState(0), c.state);
        EXPECT_EQ(row(w, QStringLiteral("JPEG"))->text(kMarkColumn), QLatin1String(c.text));
    }
    // The same rule for a single file: the mark is set on its record and shows after the type
    // folder is filled again.
    for (FoundEntryHandle* h : store->entriesById(41))
        h->record.typeMark = kPartlyMarked;
    w->listFill().fillTypeFolder(kJpegCommon);
    EXPECT_EQ(row(w, QStringLiteral("IMG_0001.JPG"))->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(row(w, QStringLiteral("IMG_0001.JPG"))->text(kMarkColumn), QStringLiteral("2"));

    // The view's records: groups under the root, type folders under their group.
    EXPECT_EQ(store->parentIdsById(kTypeGroupPhotos), std::vector<std::uint32_t>{5});
    EXPECT_EQ(store->parentIdsById(kDocCommon), std::vector<std::uint32_t>{kTypeGroupDocuments});
    // Only the source root has parent 0, so finding one child there shows that the groups were not
    // stored beside it.
    ASSERT_EQ(store->childrenOf(0).size(), 1u);
    EXPECT_EQ(store->childrenOf(0)[0]->record.typeMark, kMarked);

    // Back to the folder tree and again to the type view: the stored copy comes back.
    w->resultViews().showFolderTree();
    w->resultViews().showFileTypes();
    EXPECT_EQ(childCaptions(w->panes().leftTree()->topLevelItem(0)), (QStringList{QStringLiteral("Photos"), QStringLiteral("Document")}));
    EXPECT_EQ(store->entriesById(kTypeGroupPhotos).size(), 1u);   // built once
}

// In a deep scan the family becomes part of the type: the same extension from FAT and from NTFS
// must give two folders with their own ids and captions.
TEST_F(TypeViewTest, ADeepScanKeepsOneTypeFolderPerFamily)
{
    chooseNtfsVolume();
    GlobalAppInstance().scan.DeepScanFlag = 1;
    ScanResults* w = windowWithStore();
    auto filing = std::make_shared<FamilylessFiling>(store->typeFolders());
    // Installed before the root and the files are added, so that "c.zzz" is filed by this object
    // and not by the store's usual filing.
    store->setTypeFiling(filing);
    store->CreateResultRoot(kScannerNtfs);
    addFile(40, 5, QStringLiteral("a.jpg"), kEntryNtfs, kScannerNtfs);
    addFile(42, 5, QStringLiteral("c.zzz"), kEntryNtfs, kScannerNtfs);
    // A file of the other family, found by the same NTFS scanner; its code and not the scanner
    // decides its folder. Its id 41 is below the 42 added before it, so the order "newest first"
    // cannot come from sorting by file id.
    addFile(41, ReservedFolderId::kOtherFamilyFolders, QStringLiteral("b.jpg"), kEntryFat, kScannerNtfs);
    addFile(43, 5, QStringLiteral("song.mp3"), kEntryNtfs, kScannerNtfs);
    w->resultViews().showFileTypes();
    QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(childCaptions(root), (QStringList{QStringLiteral("Photos"), QStringLiteral("Audio")}));
    QTreeWidgetItem* photos = root->child(0);
    // Newest type first; the folder of no family carries the code before it.
    ASSERT_EQ(photos->childCount(), 3);
    EXPECT_EQ(photos->child(0)->text(0), QStringLiteral("JPEG(FAT32)"));
    EXPECT_EQ(photos->child(0)->text(8), QStringLiteral("1"));
    EXPECT_EQ(photos->child(1)->text(0), QString());
    EXPECT_EQ(photos->child(1)->text(8), QStringLiteral("1"));
    EXPECT_EQ(photos->child(2)->text(0), QStringLiteral("JPEG(NTFS)"));
    EXPECT_EQ(photos->child(2)->text(8), QStringLiteral("2"));
    // Equal extensions are not enough to share an id. If these two matched, a click on one folder
    // would list the files of both.
    EXPECT_NE(photos->child(0)->text(1), photos->child(2)->text(1));
    EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("MP3(NTFS)"));

    Q_EMIT w->panes().leftTree()->itemClicked(photos, 0);
    EXPECT_EQ(row(w, QStringLiteral("JPEG(FAT32)"))->text(kFsCodeColumn), QStringLiteral("1"));
    EXPECT_EQ(row(w, QStringLiteral("JPEG(NTFS)"))->text(kFsCodeColumn), QStringLiteral("2"));
    EXPECT_EQ(row(w, QString())->text(kFsCodeColumn), QStringLiteral("1"));   // the record's own code
    // The FAT folder must list "b.jpg" alone; "a.jpg" has the same extension but belongs to the
    // NTFS folder.
    Q_EMIT w->panes().leftTree()->itemClicked(photos->child(0), 0);
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("b.jpg")});
}

// Checks where the root's caption, id and code come from for a disk, a stick, a volume inside an
// image, no drive, and an optical drive.
TEST_F(TypeViewTest, SourceCaptionsAndRootsFollowTheDrive)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    // These references and their addresses are used after further nodes are appended, so the test
    // relies on append leaving earlier nodes where they are.
    DriveListNode& disk = list->append(kFixedDisk, 0x80);
    disk.disk = DiskRecord{};
    DriveListNode& stick = list->append(kRemovableDisk, 0x81);
    stick.name = QStringLiteral("USB Stick");
    DriveListNode& image = list->append(kImageInnerVolume, 300);
    image.name = QStringLiteral("IMG_Volume 1");
    image.volume = VolumeRecord{};
    image.volume->fsFamily = kFamilyExt;

    // A fixed disk whose identity is unknown has nothing to name.
    app.drives.setCurrentDrive(list, &disk);
    EXPECT_EQ(typeview::SourceCaptionOf(app), QString());
    // An identity that exists but is empty differs from a missing one: it gives the placeholder
    // caption instead of an empty string.
    disk.disk->identity = DiskIdentityRecord{};
    EXPECT_EQ(typeview::SourceCaptionOf(app), QStringLiteral("(Untitled Disk)"));
    disk.disk->identity->model = "ACME 2000";
    disk.disk->identity->serial = "S123";
    EXPECT_EQ(typeview::SourceCaptionOf(app), QStringLiteral("ACME 2000 (S123)"));
    // A whole disk has no volume to take a file system from, so its root gets id 2 and code 0.
    EXPECT_EQ(typeview::SourceRootOf(app).id, 2u);
    EXPECT_EQ(typeview::SourceRootOf(app).fsCode, 0);

    app.drives.setCurrentDrive(list, &stick);
    EXPECT_EQ(typeview::SourceCaptionOf(app), QStringLiteral("USB Stick"));
    app.drives.setCurrentDrive(list, &image);
    EXPECT_EQ(typeview::SourceCaptionOf(app), QStringLiteral("IMG_Volume 1"));
    EXPECT_EQ(typeview::SourceRootOf(app).id, 1u);
    // The Ext family alone is enough here: the volume's own file system code was left at its
    // default.
    EXPECT_EQ(typeview::SourceRootOf(app).fsCode, kEntryExt);

    // The first two fields are set on the volume; the last two are the root id and the file system
    // code that must come out.
    struct RootCase {
        std::uint8_t fsCode;
        std::uint8_t family;
        std::uint32_t id;
        std::uint8_t code;
    };
    // Raw beats the family: the first row has the NTFS family yet gives 1 and 1, while the same
    // family with the NTFS code gives 5 and 2. Where the code is 0 the family decides, and an
    // undecided family ends at id 2 and code 0.
    const RootCase roots[] = {
        {kFsRaw, kFamilyNtfs, 1, 1}, {kFsFat32, kFamilyFat, 1, 1},  {kFsExFat, kFamilyExFat, 1, 3},
        {kFsNtfs, kFamilyNtfs, 5, 2}, {0, kFamilyExt, 1, 4},         {0, kFamilyHfsPlus, 2, 5},
        {0, kFamilyHfs, 2, 5},        {0, kFamilyUndecided, 2, 0},
    };
    // The image volume is still the current drive, so changing its record is enough. The root is
    // worked out anew on each call and no drive has to be chosen again.
    for (const RootCase& c : roots) {
        image.volume->fsCode = c.fsCode;
        image.volume->fsFamily = c.family;
        EXPECT_EQ(typeview::SourceRootOf(app).id, c.id) << int(c.family);
        EXPECT_EQ(typeview::SourceRootOf(app).fsCode, c.code) << int(c.family);
    }
    // Without a current drive the caption is empty and the root falls back to id 2, the same id as
    // for a whole disk.
    app.drives.setCurrentDrive(nullptr, nullptr);
    EXPECT_EQ(typeview::SourceCaptionOf(app), QString());
    EXPECT_EQ(typeview::SourceRootOf(app).id, 2u);

    CCDInfo drives;
    // A drive entry with zeros and no label reads as blank media. The optical tree test gives 2
    // and a label instead, and the label then takes the place of "Blank Media".
    drives.CurrentNode = drives.AddDrive({QStringLiteral("ACME DVD-RW"), 0, 0, QString()});
    app.drives.OpticalDriveInfo = &drives;
    // This flag switches the caption and the root to the optical drive; the current drive set
    // above is null and plays no part.
    app.drives.OpticalSource = 1;
    EXPECT_EQ(typeview::SourceCaptionOf(app), QStringLiteral("ACME DVD-RW Drive-Blank Media"));
    EXPECT_EQ(typeview::SourceRootOf(app).id, 1u);
    EXPECT_EQ(typeview::SourceRootOf(app).fsCode, 0);
    // Cleared here because the object it points to ends with this test body.
    app.drives.OpticalDriveInfo = nullptr;
}

TEST_F(TypeViewTest, SizesAndPicturesFollowTheScale)
{
    chooseNtfsVolume();
    GlobalApp& app = GlobalAppInstance();
    ScanResults* w = windowWithStore();
    store->CreateResultRoot(kScannerNtfs);
    addFile(40, 5, QStringLiteral("a.jpg"), kEntryNtfs, kScannerNtfs);
    // Sizes are cut to whole pixels: the icon is 16 and the hint 18 times the scale. At 1.25 that
    // is 20 and 22.5, giving 22; at 1.3 it is 20.8 and 23.4, giving 20 and 23. The last field says
    // whether pictures exist for that scale, which they do not for 1.3.
    struct Case {
        float scale;
        int icon;
        int hint;
        bool picture;
    };
    for (const Case c : {Case{1.25f, 20, 22, true}, Case{1.75f, 28, 31, true}, Case{1.3f, 20, 23, false}}) {
        app.ui.DpiScale = c.scale;
        // The scale is read while the tree is built, so each case needs a fresh build after the
        // scale is set.
        typeview::BuildSourceTree(*w);
        EXPECT_EQ(w->panes().leftTree()->iconSize(), QSize(c.icon, c.icon)) << c.scale;
        QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
        EXPECT_EQ(root->sizeHint(0), QSize(c.hint, c.hint)) << c.scale;
        EXPECT_EQ(!root->icon(0).isNull(), c.picture) << c.scale;
        EXPECT_EQ(!root->child(0)->child(0)->icon(0).isNull(), c.picture) << c.scale;
        typeview::BuildTypeTree(*w, 5);
        // Exactly one row must stand here, since the checks below look at item 0 only.
        ASSERT_EQ(w->panes().fileList()->topLevelItemCount(), 1) << c.scale;
        EXPECT_EQ(!w->panes().fileList()->topLevelItem(0)->icon(0).isNull(), c.picture) << c.scale;
        EXPECT_EQ(w->panes().fileList()->iconSize(), QSize(c.icon, c.icon)) << c.scale;
        for (FoundEntryHandle* h : store->entriesById(kTypeGroupPhotos))
            h->record.viewKind = 0;   // this build's group record gives no row in the next
    }
}

// A large type folder (bench/list measures 100,000 rows against the plain
// way of filling a list).
TEST_F(TypeViewTest, ALargeTypeFolderFillsInBatchesAndStopsOnRequest)
{
    chooseNtfsVolume();
    GlobalAppInstance().scan.QuickScanFlag = 1;
    ScanResults* w = windowWithStore();
    store->CreateResultRoot(kScannerNtfs);
    // Large enough that the fill needs several slices. With a handful of files neither the timer
    // nor the stop button would catch the list half full.
    constexpr std::uint32_t kFiles = 20'000;
    for (std::uint32_t i = 0; i < kFiles; ++i)
        addFile(100 + i, 5, QStringLiteral("p%1.jpg").arg(i), kEntryNtfs, kScannerNtfs, i);

    // Events run between the slices of the fill: a timer posted before the
    // fill fires during it and sees a partial list.
    int seenDuringFill = -1;
    // The timer is only queued here and cannot run before control reaches the event loop. A fill
    // that never let events through would leave the start value -1.
    QTimer::singleShot(0, w, [&] { seenDuringFill = w->panes().fileList()->topLevelItemCount(); });
    w->listFill().fillTypeFolder(kJpegCommon);
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(w->panes().fileList()->topLevelItemCount(), static_cast<int>(kFiles));
    // Zero is allowed because the timer may fire before the first slice has put in its rows. Only
    // -1, a timer that never ran, fails.
    EXPECT_GE(seenDuringFill, 0);
    EXPECT_LT(seenDuringFill, static_cast<int>(kFiles));
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);

    // The stop button ends the fill; the rows so far stay and the list is idle.
    QTimer stopper;
    // Polls until at least one row is in, then clicks once and stops itself. Waiting for a row
    // ensures that the stop meets a fill under way and that some rows remain to be counted.
    QObject::connect(&stopper, &QTimer::timeout, w, [&] {
        if (w->panes().fileList()->topLevelItemCount() > 0) {
            w->windowFrame().stopListingButton()->click();
            stopper.stop();
        }
    });
    stopper.start(0);
    // The list still holds the 20,000 rows of the first fill. The upper bound checked below can
    // only hold if the new fill empties it before adding rows.
    w->listFill().fillTypeFolder(kJpegCommon);
    ASSERT_TRUE(waitForListFill(w));
    const int kept = w->panes().fileList()->topLevelItemCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, static_cast<int>(kFiles));
    EXPECT_TRUE(w->windowFrame().listFillProgress()->isHidden());
    EXPECT_TRUE(w->windowFrame().stopListingButton()->isHidden());
    // A stopped fill has to release this flag just as a finished one does, or the list would still
    // count as busy.
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
}

TEST_F(TypeViewTest, TheOpticalTreeShowsItsRangesWithTheirPictures)
{
    GlobalApp& app = GlobalAppInstance();
    CCDInfo drives;
    drives.CurrentNode = drives.AddDrive({QStringLiteral("ACME DVD-RW"), 2, 0, QStringLiteral("HOLIDAY")});
    app.drives.OpticalDriveInfo = &drives;
    app.drives.OpticalSource = 1;
    // The first scale has a picture set and the second has none; the texts and ids must be the
    // same in both.
    for (const float scale : {1.0f, 1.3f}) {
        app.ui.DpiScale = scale;
        ScanResults* w = windowWithStore();
        store->AddOpticalRoot();
        FoundEntryRecord session;
        session.attributes = kAttrFolder;
        // An empty name makes the store build the caption from the kind and the number, here
        // "Session 1". The volumes below pass their own names.
        store->AddOpticalSessions(session, FoundEntryStore::kOpticalSession, 1, QString());
        FoundEntryRecord track = session;
        store->AddOpticalSessions(track, FoundEntryStore::kOpticalTrack, 1, QString());
        FoundEntryRecord volume = session;
        // Kind 3 is the one that takes the UDF picture. The copy keeps the folder attribute of the
        // session record.
        volume.kindBits = 3;
        store->AddOpticalSessions(volume, FoundEntryStore::kOpticalVolume, 0, QStringLiteral("UDF Volume"));
        FoundEntryRecord odd = session;
        // A kind without a picture, to show that the item is still added to the tree.
        odd.kindBits = 7;
        store->AddOpticalSessions(odd, FoundEntryStore::kOpticalVolume, 0, QStringLiteral("Odd"));
        FoundEntryRecord folder = session;
        folder.id = 501;
        // 201 is the id the first volume receives, so the folder goes under "UDF Volume". The tree
        // checks below confirm it: session 2, track 101, volume 201.
        folder.parentId = 201;
        store->AddOpticalEntry(folder, QStringLiteral("DCIM"));
        FoundEntryRecord audio;
        audio.id = 502;
        // Placed directly under the session, whose id is 2, and not under the track.
        audio.parentId = 2;
        // 0x80 marks an audio track, which takes the audio picture although the entry is no
        // folder.
        audio.attributes = 0x80;
        store->AddOpticalEntry(audio, QStringLiteral("Track 01"));
        store->flushPending();
        w->treeFiller()->OnTreeBatchesReady();

        QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), QStringLiteral("ACME DVD-RW Drive-HOLIDAY"));
        EXPECT_EQ(root->toolTip(0), root->text(0));
        EXPECT_EQ(root->text(1), QStringLiteral("1"));
        EXPECT_EQ(root->text(8), QStringLiteral("0"));
        ASSERT_EQ(childCaptions(root), QStringList{QStringLiteral("Session 1")});
        QTreeWidgetItem* s1 = root->child(0);
        EXPECT_EQ(s1->text(1), QStringLiteral("2"));
        // Two different items with similar captions: "Track 1" is the range built from its number,
        // and "Track 01" is the audio entry with the name it was given.
        EXPECT_EQ(childCaptions(s1), (QStringList{QStringLiteral("Track 1"), QStringLiteral("Track 01")}));
        QTreeWidgetItem* t1 = s1->child(0);
        EXPECT_EQ(t1->text(1), QStringLiteral("101"));
        // The volumes stand in the order they were added; sorted by name, "Odd" would come first.
        EXPECT_EQ(childCaptions(t1), (QStringList{QStringLiteral("UDF Volume"), QStringLiteral("Odd")}));
        EXPECT_EQ(t1->child(0)->text(1), QStringLiteral("201"));
        EXPECT_EQ(childCaptions(t1->child(0)), QStringList{QStringLiteral("DCIM")});
        EXPECT_EQ(t1->child(0)->text(5), QStringLiteral("1"));
        EXPECT_EQ(t1->child(0)->checkState(0), Qt::Checked);

        // An exact comparison works because the value is the same literal the loop runs over.
        const bool pictures = scale == 1.0f;
        // The "Odd" volume is left out of this list because it has no picture at either scale. It
        // has its own check below.
        for (QTreeWidgetItem* item : {root, s1, t1, t1->child(0), t1->child(0)->child(0), s1->child(1)})
            EXPECT_EQ(!item->icon(0).isNull(), pictures) << qPrintable(item->text(0)) << " " << scale;
        EXPECT_TRUE(t1->child(1)->icon(0).isNull());   // a volume of no known kind
        EXPECT_EQ(w->panes().leftTree()->header()->sectionSize(0), ResultTreeFiller::scaled(700, scale));

        // The type view of the disc: its caption, root id 1 and code 0.
        w->resultViews().showFileTypes();
        QTreeWidgetItem* typeRoot = w->panes().leftTree()->topLevelItem(0);
        ASSERT_NE(typeRoot, nullptr);
        EXPECT_EQ(typeRoot->text(0), QStringLiteral("ACME DVD-RW Drive-HOLIDAY"));
        EXPECT_EQ(typeRoot->text(1), QStringLiteral("1"));
        EXPECT_EQ(typeRoot->text(8), QStringLiteral("0"));

        // The window is stopped and deleted inside the loop so that the next pass starts with a
        // new window and a new set of entries.
        w->StopAndWaitForScan();
        delete w;
        // Objects released with deleteLater normally wait for an event loop. This call deletes
        // them at once, so none are left over for the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Needs no window or store: the picture follows from the id, the kind, the attributes and the
// deleted flag alone.
TEST(OpticalTreePictures, TheIdRangeChoosesThePicture)
{
    struct Case {
        std::uint32_t id;
        std::uint8_t kindBits;
        std::uint8_t attributes;
        bool deleted;
        const char* path;
    };
    // Ids 1 to 99 are sessions, ids from 100 are tracks, 200 to 499 are volumes that choose by
    // kind, and 501 is an ordinary entry. Attribute bits 0x40 and 0x80 mean audio and win over the
    // rest: 0x90 is 0x80 plus the folder bit 0x10, and even when deleted it gives the audio track.
    const Case cases[] = {
        {200, 0, 0x10, false, ":/images/CDDVD/96-DPI/boot.png"},
        {201, 1, 0x10, false, ":/images/CDDVD/96-DPI/iso.png"},
        {300, 2, 0x10, false, ":/images/CDDVD/96-DPI/jol.png"},
        {499, 3, 0x10, false, ":/images/CDDVD/96-DPI/udf.png"},
        {250, 0x14, 0x10, false, ":/images/CDDVD/96-DPI/hfs.png"},
        {250, 5, 0x10, false, ""},
        {1, 0, 0x10, false, ":/images/CDDVD/96-DPI/session.png"},
        {99, 0, 0x10, false, ":/images/CDDVD/96-DPI/session.png"},
        {100, 0, 0x10, false, ":/images/CDDVD/96-DPI/track.png"},
        {501, 0, 0x40, false, ":/images/CDDVD/96-DPI/audiotrack.png"},
        {501, 0, 0x90, true, ":/images/CDDVD/96-DPI/audiotrack.png"},
        {501, 0, 0x10, false, ":/images/Resources/96-DPI/img_Folder.png"},
        {501, 0, 0x10, true, ":/images/Resources/96-DPI/img_FolderDeleted.png"},
        {0, 0, 0x10, false, ""},
    };
    for (const Case& c : cases) {
        const QString path = opticaltree::itemIconPath(c.id, c.kindBits, c.attributes, c.deleted, 1.0f);
        // An empty path in the table also matches a null QString, so "no picture" may come back in
        // either form.
        EXPECT_EQ(path, QString::fromLatin1(c.path)) << c.id;
        // The path alone proves little: QPixmap is null when the resource is missing or
        // unreadable, so this also checks that the picture is built into the program.
        if (!path.isEmpty()) {
            EXPECT_FALSE(QPixmap(path).isNull()) << qPrintable(path);
        }
    }
    // 1.25 times 96 is 120, which names the set. Scale 2.0 has no set of its own and uses the 144
    // one.
    EXPECT_EQ(opticaltree::rootIconPath(1.25f), QStringLiteral(":/images/CDDVD/120-DPI/cdroot.png"));
    EXPECT_EQ(opticaltree::rootIconPath(2.0f), QStringLiteral(":/images/CDDVD/144-DPI/cdroot.png"));
    EXPECT_TRUE(opticaltree::rootIconPath(1.3f).isEmpty());
    // The audio track has one picture outside the size sets, so it shows even at a scale without a
    // set. An ordinary folder gets none there.
    EXPECT_EQ(opticaltree::lostFolderIconPath(0x40, false, 1.3f), QStringLiteral(":/images/audiotrack.png"));
    EXPECT_TRUE(opticaltree::lostFolderIconPath(0x10, false, 1.3f).isEmpty());
    // The root picture is loaded from each of the three sets, because the paths above are only
    // compared as text.
    for (const char* set : {"96-DPI", "120-DPI", "144-DPI"})
        EXPECT_FALSE(QPixmap(QStringLiteral(":/images/CDDVD/%1/cdroot.png").arg(QLatin1String(set))).isNull()) << set;
}

// --- real scans ------------------------------------------------------------------

TEST_F(TypeViewTest, AFatScanWithPicturesAndDocumentsFilesThemByType)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    // The contents are one repeated byte and no real picture or document, so the folders expected
    // below can only come from the file names. "Makefile" has no extension and must not appear in
    // a group.
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("Photos/beach.jpg"), QByteArray(5000, 'j')},
        {QStringLiteral("Photos/snow.JPG"), QByteArray(9000, 's')},
        {QStringLiteral("Photos/logo.png"), QByteArray(300, 'p')},
        {QStringLiteral("Docs/report.pdf"), QByteArray(2000, 'd')},
        {QStringLiteral("Docs/notes.txt"), QByteArray(700, 't')},
        {QStringLiteral("Makefile"), QByteArray(40, 'm')},
    };
    // Only this file's date is checked, so only this one is fixed.
    const std::map<QString, QDateTime> times = {
        {QStringLiteral("Photos/beach.jpg"), QDateTime(QDate(2022, 8, 14), QTime(9, 5), Qt::UTC)},
    };
    const QString image =
        makeFat(QStringLiteral("types.img"), {QStringLiteral("Photos"), QStringLiteral("Docs")}, files, times);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    // The scan and its closing dialog must be done before the view is switched, since the checks
    // read the finished results.
    finish(w);
    closeCompletionDialog(w);

    w->resultViews().showFileTypes();
    QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(1), QStringLiteral("1"));
    EXPECT_EQ(root->text(8), QStringLiteral("1"));
    // Three groups for six files: "Makefile" opens no group. The groups stand in code order, not
    // in the order of the files on the image.
    EXPECT_EQ(childCaptions(root),
              (QStringList{QStringLiteral("Photos"), QStringLiteral("Document"), QStringLiteral("Text")}));
    // The order of the type folders within a group depends on which type was found first, which is
    // not the point here, so the names are sorted before comparing.
    QStringList photoFolders = childCaptions(root->child(0));
    photoFolders.sort();
    EXPECT_EQ(photoFolders, (QStringList{QStringLiteral("JPEG"), QStringLiteral("PNG")}));
    QTreeWidgetItem* jpeg = leftItem(w, QStringLiteral("JPEG"));
    ASSERT_NE(jpeg, nullptr);
    Q_EMIT w->panes().leftTree()->itemClicked(jpeg, 0);
    EXPECT_EQ(sortedRowNames(w), (QStringList{QStringLiteral("beach.jpg"), QStringLiteral("snow.JPG")}));
    QTreeWidgetItem* beach = row(w, QStringLiteral("beach.jpg"));
    // 5000 / 1024 is 4.8828, shown as 4.88.
    EXPECT_EQ(beach->text(kSizeTextColumn), QStringLiteral("4.88 KB"));
    // FAT stores a date without a time zone, and the row must show the same clock time that was
    // set on the file.
    EXPECT_EQ(beach->text(kModifiedTextColumn), QStringLiteral("Aug 14, 2022 09:05 AM"));
    // The row's parent is the JPEG type folder and not the "Photos" directory the file lies in.
    EXPECT_EQ(beach->text(kParentIdColumn), jpeg->text(1));
    Q_EMIT w->panes().leftTree()->itemClicked(leftItem(w, QStringLiteral("PDF")), 0);
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("report.pdf")});
    EXPECT_EQ(row(w, QStringLiteral("report.pdf"))->text(kSizeTextColumn), QStringLiteral("1.95 KB"));
    Q_EMIT w->panes().leftTree()->itemClicked(leftItem(w, QStringLiteral("RTF")), 0);   // .txt files list under RTF
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("notes.txt")});
}

TEST_F(TypeViewTest, AnNtfsQuickScanGivesTheViewOfItsVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    // The leading slash makes these paths in the root of the new volume. As in the FAT test, the
    // contents are filler and the names decide the type.
    const QString image = makeNtfs(QStringLiteral("ntfs.img"), {{QStringLiteral("/holiday.jpg"), QByteArray(20000, 'p')},
                                                               {QStringLiteral("/letter.doc"), QByteArray(1500, 'd')}});
    DriveListNode* node = chooseImage(image);
    ASSERT_NE(node, nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);

    w->resultViews().showFileTypes();
    QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Only the start is compared, because the part in brackets depends on how the image was
    // opened.
    EXPECT_TRUE(root->text(0).startsWith(QStringLiteral("Data ("))) << qPrintable(root->text(0));
    EXPECT_EQ(root->text(1), QStringLiteral("5"));
    EXPECT_EQ(root->text(8), QStringLiteral("2"));
    // An NTFS volume also holds its own metadata files, such as $MFT. They must not open a group
    // of their own in this view.
    EXPECT_EQ(childCaptions(root), (QStringList{QStringLiteral("Photos"), QStringLiteral("Document")}));
    EXPECT_EQ(childCaptions(root->child(0)), QStringList{QStringLiteral("JPEG")});
    EXPECT_EQ(childCaptions(root->child(1)), QStringList{QStringLiteral("DOC")});
    EXPECT_EQ(sortedRowNames(w), (QStringList{QStringLiteral("Document"), QStringLiteral("Photos")}));
    for (const QString& group : {QStringLiteral("Document"), QStringLiteral("Photos")}) {
        EXPECT_EQ(row(w, group)->text(kKindColumn), QStringLiteral("Folder"));
        EXPECT_EQ(row(w, group)->text(kSizeTextColumn), QStringLiteral("--"));
        EXPECT_TRUE(row(w, group)->text(kCreatedTextColumn).isEmpty());
    }
    Q_EMIT w->panes().leftTree()->itemClicked(root->child(0)->child(0), 0);
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("holiday.jpg")});
    QTreeWidgetItem* holiday = row(w, QStringLiteral("holiday.jpg"));
    // 20000 / 1024 is 19.53125, shown as 19.53.
    EXPECT_EQ(holiday->text(kSizeTextColumn), QStringLiteral("19.53 KB"));
    EXPECT_FALSE(holiday->text(kCreatedTextColumn).isEmpty());
    // The file's date is the moment the image was made, so no fixed text can be expected. The text
    // column is compared with the date value of the same row in the display format instead.
    EXPECT_EQ(holiday->text(kModifiedTextColumn),
              holiday->data(kModifiedValueColumn, Qt::DisplayRole).toDateTime().toString(QStringLiteral("MMM dd, yyyy hh:mm AP")));
}

// The view's builders need no window: a tree and a list of their own.
TEST_F(TypeViewTest, TheBuildersWorkOnPlainWidgets)
{
    chooseNtfsVolume();
    GlobalApp& app = GlobalAppInstance();
    app.scan.QuickScanFlag = 1;
    // windowWithStore cannot be used here because there must be no window, so the store is asked
    // for directly from the app.
    store = FoundEntryStore::of(app).get();
    store->CreateResultRoot(kScannerNtfs);
    addFile(40, 5, QStringLiteral("letter.doc"), kEntryNtfs, kScannerNtfs);
    addFile(41, 5, QStringLiteral("IMG_0001.JPG"), kEntryNtfs, kScannerNtfs);
    // With no window there is no tree filler to call; the flush is enough for the builders to find
    // the files.
    store->flushPending();

    // Null widgets build nothing.
    typeview::BuildSourceTree(nullptr, nullptr);
    typeview::BuildTypeTree(nullptr, 5);
    typeview::BuildTypeFolderLevel(nullptr, kTypeGroupPhotos);

    QTreeWidget tree;
    // The tree items use columns 0 to 8, so a plain tree needs nine.
    tree.setColumnCount(9);
    // The second argument, the file list, may be null: the tree is built all the same.
    typeview::BuildSourceTree(&tree, nullptr);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Data (E:)"));
    EXPECT_EQ(childCaptions(root), (QStringList{QStringLiteral("Photos"), QStringLiteral("Document")}));
    EXPECT_EQ(childCaptions(root->child(0)), QStringList{QStringLiteral("JPEG")});

    MyRightTreeWidget list;
    list.setColumnCount(kColumnCount);
    typeview::BuildTypeTree(&list, 5);
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows << list.topLevelItem(i)->text(kNameColumn);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Document"), QStringLiteral("Photos")}));
    // Sorting must be on once the build has finished, so that a click on a header still works.
    EXPECT_TRUE(list.isSortingEnabled());
    typeview::BuildTypeFolderLevel(&list, kTypeGroupPhotos);
    // One row means the two group rows from the build before were removed and not added to.
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(kNameColumn), QStringLiteral("JPEG"));
    EXPECT_EQ(list.topLevelItem(0)->text(kIdColumn), QString::number(kJpegCommon));
}

// One folder count for a scan: the found texts of the folder tree, the
// file-type view and the deleted list name the folders of the scan's tree,
// as the scan's end reported them; and the folder tree is in the order of
// names without regard to case, as the file list sorts.
TEST_F(TypeViewTest, EveryViewStatesTheScansFolderCountAndTheTreeIsInNameOrder)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    // Capitals are mixed on purpose. By character code "Delta" would come before "beta"; without
    // regard to case the order is Alpha, beta, Delta, gamma, and inside "Delta" it is Eta, then
    // zeta.
    const QStringList folders = {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma"),
                                 QStringLiteral("Delta"), QStringLiteral("Delta/zeta"), QStringLiteral("Delta/Eta")};
    std::map<QString, QByteArray> files;
    // Three files in each of six folders, of 700, 1000 and 1300 bytes, make 18; with "Top.jpg" the
    // image starts with 19.
    for (const QString& folder : folders)
        for (int i = 0; i < 3; ++i)
            files[folder + QStringLiteral("/file%1.txt").arg(i)] = QByteArray(700 + i * 300, 'a' + i);
    files[QStringLiteral("Top.jpg")] = QByteArray(4000, 'j');
    const QString image = makeFat(QStringLiteral("views.img"), folders, files);
    QByteArray out;
    // Two files are removed inside the image, one of them in a nested folder, so that the deleted
    // list has something to show later.
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::/beta/file1.txt"),
                                                     QStringLiteral("::/Delta/zeta/file2.txt")},
                            &out),
              0)
        << out.constData();
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    // The wait for the deleted list asks whether its mask is visible. In a window that was never
    // shown, a child widget reports false whatever its state, so the window has to be shown.
    w->show();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    ASSERT_TRUE(waitForListFill(w));

    QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(childCaptions(root), (QStringList {QStringLiteral("Alpha"), QStringLiteral("beta"),
                                                 QStringLiteral("Delta"), QStringLiteral("gamma")}));
    QTreeWidgetItem* delta = leftItem(w, QStringLiteral("Delta"));
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(childCaptions(delta), (QStringList {QStringLiteral("Eta"), QStringLiteral("zeta")}));
    EXPECT_TRUE(root->isExpanded()) << "the sorted tree keeps its first item open";

    // The root counts as a folder too: with four folders below it and two in "Delta", the layout
    // above gives 7 items. The views are compared with the counted value and not with a fixed
    // number.
    int treeItems = 0;
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
        ++treeItems;
    // "<files> files found in <folders> folders. ..." of each view.
    const auto folderCount = [](const QString& text) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("found in (\\d+) folders")).match(text);
        // -1 stands for a text without the phrase. No tree can have that many items, so a missing
        // text fails the comparison instead of passing by chance.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    GlobalApp& app = GlobalAppInstance();
    EXPECT_EQ(folderCount(app.ui.ViewTexts[UiState::TreeFoundText]), treeItems);

    w->resultViews().showFileTypes();
    EXPECT_EQ(app.ui.ResultViewMode, 2);
    // Counts the root, the groups and the type folders. Were this equal to the folder tree's
    // count, the check after it could not tell which of the two the text states.
    int typeItems = 0;
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
        ++typeItems;
    EXPECT_NE(typeItems, treeItems) << "the views differ in items, not in the count they state";
    EXPECT_EQ(folderCount(app.ui.ViewTexts[UiState::TypeFoundText]), treeItems);

    w->resultViews().showDeletedList();
    // The deleted list is filled after the call returns. The wait needs the view mode, its found
    // text and the end of the mask together, since the text may still be empty when the mode has
    // already changed.
    ASSERT_TRUE(waitFor([&] {
        return app.ui.ResultViewMode == 3 && !app.ui.ViewTexts[UiState::DeletedFoundText].isEmpty() &&
               (!w->panes().deletedListMask() || !w->panes().deletedListMask()->isVisible());
    }));
    EXPECT_EQ(folderCount(app.ui.ViewTexts[UiState::DeletedFoundText]), treeItems);

    // Nothing marked: the status line is the found text, with that count.
    for (const auto view : {&results::ResultViews::showFolderTree, &results::ResultViews::showFileTypes,
                            &results::ResultViews::showDeletedList}) {
        (w->resultViews().*view)();
        ASSERT_TRUE(waitForListFill(w));
        // The order matters: the marks are cleared first, the counters are worked out from them
        // next, and the status line is written last. Updated earlier, it would still speak of
        // marked files and not hold the found text.
        w->marking().markAll(kNotMarked);
        w->marking().publishMarkedCounters();
        w->UpdateStatusText();
        EXPECT_EQ(folderCount(w->panes().statusLabel()->text()), treeItems) << w->panes().statusLabel()->text().toStdString();
    }
}
