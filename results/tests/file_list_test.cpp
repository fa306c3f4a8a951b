// The file list's rows (dates, sizes, icons), its fills, opening folders, and
// the switch between the result views: on hand-made results for the edge
// cases and on scans of real FAT and NTFS images for the known files.
#include "results/file_icons.h"
#include "results/file_list.h"
#include "results/tests/scan_window_fixture.h"

#include "core/date_time.h"
#include "results/search_box.h"
#include "found/tests/store_test_support.h"
#include "tests/support/render_languages.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <limits>

using namespace filelist;

namespace {

// Fills in just what the date code is tested on. The entry is a file unless a test changes it, and
// the defaults of 0 for origin, flags and kind bits describe a plain entry that belongs to its
// volume's own file system.
EntryFields fields(std::uint64_t create, std::uint64_t modify, std::uint64_t origin = 0, std::uint8_t flags = 0,
                   std::uint8_t kindBits = 0)
{
    EntryFields e;
    e.attributes = kAttrFile;
    e.createTime = create;
    e.modifyTime = modify;
    e.originRef = origin;
    e.flags = flags;
    e.kindBits = kindBits;
    return e;
}

// Packs a time as two FAT words, with the time in the low 16 bits and the date starting at bit 32.
// For 2024-03-05 14:07:10 the date word is 44<<9 | 3<<5 | 5 = 22629 and the time word is 14<<11 |
// 7<<5 | 5 = 28901. Seconds are stored halved, so an odd second is lost, and years must not lie
// before 1980.
std::uint64_t dosWords(int y, int mo, int d, int h, int mi, int s)
{
    const std::uint64_t date = static_cast<std::uint64_t>(((y - 1980) << 9) | (mo << 5) | d);
    const std::uint64_t time = static_cast<std::uint64_t>((h << 11) | (mi << 5) | (s / 2));
    return time | (date << 32);
}

// A FILETIME counts steps of 100 nanoseconds since 1601, so the milliseconds from that epoch are
// multiplied by 10000. Both ends are in UTC, which keeps the machine's time zone out of the
// expected texts.
std::uint64_t fileTime(const QDateTime& utc)
{
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    return static_cast<std::uint64_t>(epoch.msecsTo(utc)) * 10000;
}

// HFS+ counts seconds from 1904 in 32 bits. The cast holds for dates up to early February 2040;
// later ones would wrap round.
std::uint32_t hfsSeconds(const QDateTime& utc)
{
    return static_cast<std::uint32_t>(QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC).secsTo(utc));
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(FileListDates, EachFamilyReadsItsOwnTimeForm)
{
    const std::uint64_t ntfsTime = fileTime(utc(2021, 7, 9, 8, 15, 30));
    const std::uint64_t dos = dosWords(2024, 3, 5, 14, 7, 10);
    // The exFAT form has both words side by side in the upper half: date in bits 48 to 63, time in
    // bits 32 to 47. With the words of `dos` the upper half is 22629<<16 | 28901 = 1483043045, and
    // the lower half stays 0. Reading it with the FAT layout would give a wrong date.
    const std::uint64_t packed = static_cast<std::uint64_t>((dos >> 32) << 16 | (dos & 0xFFFF)) << 32;
    struct Case {
        const char* what;
        int kind;
        EntryFields e;
        const char* created;
        const char* modified;
    };
    // A time of 0 differs by family: FAT leaves the column empty, NTFS shows its epoch in 1601,
    // and ext shows the no-date text. An origin on an NTFS or exFAT volume switches to FAT words,
    // while the NTFS-record origin on FAT switches to FILETIME. The optical number is decimal:
    // 24122023 in the upper half is 24 December 2023 and 153000 in the lower half is 15:30:00. A
    // carved entry without an origin takes both columns from its creation time and ignores the
    // modification time.
    const Case cases[] = {
        {"FAT words", kFamilyFat, fields(dos, dos), "Mar 05, 2024 02:07 PM", "Mar 05, 2024 02:07 PM"},
        {"FAT creation 0", kFamilyFat, fields(0, dos), "", "Mar 05, 2024 02:07 PM"},
        {"FAT: NTFS record found inside", kFamilyFat, fields(ntfsTime, 0, kOriginNtfsRecordOnFat),
         "Jul 09, 2021 08:15 AM", ""},
        {"NTFS FILETIME", kFamilyNtfs, fields(ntfsTime, ntfsTime), "Jul 09, 2021 08:15 AM", "Jul 09, 2021 08:15 AM"},
        {"NTFS zero FILETIME", kFamilyNtfs, fields(0, 0), "Jan 01, 1601 12:00 AM", "Jan 01, 1601 12:00 AM"},
        {"NTFS: FAT entry found inside", kFamilyNtfs, fields(dos, dos, 77), "Mar 05, 2024 02:07 PM",
         "Mar 05, 2024 02:07 PM"},
        {"exFAT packed", kFamilyExFat, fields(packed, packed), "Mar 05, 2024 02:07 PM", "Mar 05, 2024 02:07 PM"},
        {"exFAT: FAT entry found inside", kFamilyExFat, fields(dos, dos, 12), "Mar 05, 2024 02:07 PM",
         "Mar 05, 2024 02:07 PM"},
        {"ext seconds since 1970 in the low half", kFamilyExt, fields(1700000000, 1700000000),
         "Nov 14, 2023 10:13 PM", "Nov 14, 2023 10:13 PM"},
        {"ext without a time", kFamilyExt, fields(0, 0), "--  ", "--  "},
        {"ext: only a high half", kFamilyExt, fields(1700000000ull << 32, 0), "--  ", "--  "},
        {"HFS+ 15:30", kFamilyHfsPlus, fields(hfsSeconds(utc(2019, 2, 3, 15, 30)), hfsSeconds(utc(2019, 2, 3, 15, 30))),
         "Feb 03, 2019 03:30 PM", "Feb 03, 2019 03:30 PM"},
        {"optical decimal numbers", kFamilyOptical, fields(0, 153000 | (24122023ull << 32)), "Dec 24, 2023 03:30 PM",
         "Dec 24, 2023 03:30 PM"},
        {"carved without a date", kFamilyNtfs, fields(0, dos, 0, kEntryCarved), "--  ", "--  "},
        {"carved with a date", kFamilyFat, fields(ntfsTime, dos, 0, kEntryCarved), "Jul 09, 2021 08:15 AM",
         "Jul 09, 2021 08:15 AM"},
        // The carved bit on a FAT entry found inside NTFS marks its start as
        // relative to its origin: its times stay FAT words.
        {"carved bit with an origin", kFamilyNtfs, fields(dos, dos, 5000, kEntryCarved), "Mar 05, 2024 02:07 PM",
         "Mar 05, 2024 02:07 PM"},
        {"FAT day 0", kFamilyFat, fields(dosWords(2024, 3, 0, 1, 0, 0), 0), "", ""},
        {"a source without a family", 0, fields(dos, dos), "", ""},
    };
    for (const Case& c : cases) {
        const EntryDateColumns d = EntryDates(c.e, c.kind);
        EXPECT_EQ(d.created.text, QString::fromLatin1(c.created)) << c.what;
        EXPECT_EQ(d.modified.text, QString::fromLatin1(c.modified)) << c.what;
        // The value beside the text has to be valid exactly when the text is a real date. Both the
        // empty text and the no-date text go with an invalid value, so a caller can tell a missing
        // date without parsing the text.
        EXPECT_EQ(d.created.value.isValid(), !d.created.text.isEmpty() && d.created.text != noDateText()) << c.what;
    }
}

// The month names and AM/PM markers of the dates follow the language shown.
TEST(FileListDates, MonthsAndMarkersFollowTheLanguage)
{
    // One time after noon and one before it, in different months, so that each language row covers
    // both day markers and two month names.
    const std::uint64_t afternoon = dosWords(2024, 3, 5, 14, 7, 10);
    const std::uint64_t morning = dosWords(2023, 12, 24, 9, 30, 0);
    const struct {
        const char* what;
        std::array<std::uint8_t, 6> language;   // DE FR IT ES JA CN
        const char16_t* afternoon;
        const char16_t* morning;
    } cases[] = {
        {"English", {}, u"Mar 05, 2024 02:07 PM", u"Dec 24, 2023 09:30 AM"},
        {"German", {1, 0, 0, 0, 0, 0}, u"M\u00E4rz 05, 2024 02:07 PM", u"Dez. 24, 2023 09:30 AM"},
        {"Japanese", {0, 0, 0, 0, 1, 0}, u"3\u6708 05, 2024 02:07 \u5348\u5F8C", u"12\u6708 24, 2023 09:30 \u5348\u524D"},
    };
    GlobalApp& app = GlobalAppInstance();
    for (const auto& c : cases) {
        // The language lives in the global application object, so the change reaches EntryDates
        // without being passed to it. A row of zeros selects English.
        app.ui.UiLanguage = c.language;
        EXPECT_EQ(EntryDates(fields(afternoon, afternoon), kFamilyFat).created.text, QString::fromUtf16(c.afternoon))
            << c.what;
        EXPECT_EQ(EntryDates(fields(morning, morning), kFamilyFat).modified.text, QString::fromUtf16(c.morning))
            << c.what;
    }
    // Put back to English here, because later tests in the same process compare English month
    // names and kinds.
    app.ui.UiLanguage = {};
}

// In the deleted list's layout an optical entry fills one column at most, unlike the default
// layout, where the same decimal number appears in both. The decimal form goes to the created
// column, and the entry with kind bits 5, whose 1000 is read in another form, goes to the modified
// column.
TEST(FileListDates, TheDeletedListShowsAnOpticalDateInOneColumn)
{
    const EntryDateColumns decimal =
        EntryDates(fields(0, 153000 | (24122023ull << 32)), kFamilyOptical, DateLayout::DeletedList);
    EXPECT_EQ(decimal.created.text, QStringLiteral("Dec 24, 2023 03:30 PM"));
    EXPECT_TRUE(decimal.modified.text.isEmpty());
    const EntryDateColumns hfs = EntryDates(fields(0, 1000, 0, 0, 5), kFamilyOptical, DateLayout::DeletedList);
    EXPECT_TRUE(hfs.created.text.isEmpty());
    EXPECT_FALSE(hfs.modified.text.isEmpty());
    // The same 1000 without the kind bits is taken as the decimal form. Its upper half, where the
    // day, month and year would be, is 0, so there is no date to show and both columns stay empty.
    const EntryDateColumns other = EntryDates(fields(0, 1000), kFamilyOptical, DateLayout::DeletedList);
    EXPECT_TRUE(other.created.text.isEmpty());
    EXPECT_TRUE(other.modified.text.isEmpty());
}

TEST(FileListSizes, TextsAreCutToTwoDecimals)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},          {1, "0.00 KB"},          {5, "0.00 KB"},          {512, "0.5 KB"},
        {1000, "0.97 KB"},    {1023, "0.99 KB"},       {1024, "1 KB"},          {1536, "1.5 KB"},
        {1048576, "1 MB"},    {1073741824, "1 GB"},    {1610612736, "1.5 GB"},  {2147483647, "2 GB"},
        {5492165909, "5.11 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(results::listSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// --- hand-made results ----------------------------------------------------------

class FileListTest : public ScanWindowTest {
protected:
    // Makes a FAT32 volume the current drive before the window is created, so that the window
    // starts with a source. The tests need no scan: they put records straight into the store, and
    // the family set here decides how their dates are read and which root is listed.
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        volumeList = std::make_shared<DriveList>();
        // The node lives in `volumeList`, and this reference and the current drive both point into
        // it. That is why the list is a member and not a local of SetUp.
        DriveListNode& node = volumeList->append(kVolume, 257);
        node.volume = VolumeRecord{};
        node.volume->fsCode = kFsFat32;
        node.volume->fsFamily = kFamilyFat;
        GlobalAppInstance().drives.setCurrentDrive(volumeList, &node);
        w = newWindow();
        // Borrowed from the application object, which keeps ownership. It must not be deleted
        // here.
        store = GlobalAppInstance().store.FoundEntries.get();
    }
    void TearDown() override
    {
        // Several tests set these flags by hand. They are global, so a flag left at 1 by a test
        // that failed halfway would make the next test's window look busy or its source optical.
        GlobalApp& app = GlobalAppInstance();
        app.scan.ListFillInProgress = 0;
        app.scan.PreviewInProgress = 0;
        app.drives.OpticalSource = 0;
        ScanWindowTest::TearDown();
    }

    // Stores a record as the FAT scanner would. A mark of 0 is replaced by kMarked, so entries
    // start out checked as after a scan; a test that needs another mark changes the record in the
    // store afterwards. Entries for an NTFS root have to go through AddFoundEntry directly.
    void add(FoundEntryRecord r, const QString& name)
    {
        if (r.treeMark == 0)
            r.treeMark = kMarked;
        store->AddFoundEntry(r, name, kScannerFat);
    }
    // Hands the store's folder operations to the window's tree.
    void showTree()
    {
        // Operations still pending in the store are flushed first, or the tree would miss the
        // folders added last. The tree filler is then called directly, so a test can look items up
        // right after this without running the event loop.
        store->flushPending();
        w->treeFiller()->OnTreeBatchesReady();
    }
    // Walks the whole tree, nested items included, and compares the id in column 1. It gives null
    // for a folder the tree does not show, so a test that relies on the item has to know the
    // folder was added before showTree.
    QTreeWidgetItem* treeItem(std::uint32_t id)
    {
        for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
            if ((*it)->text(1).toUInt() == id)
                return *it;
        return nullptr;
    }
    // Finds the first row with exactly this name, case included, and gives null when it is not
    // listed. The pointer is good only until the next fill, which replaces the rows.
    QTreeWidgetItem* row(const QString& name)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(0) == name)
                return w->panes().fileList()->topLevelItem(i);
        return nullptr;
    }
    // Names in the order shown from the top, which is what lets the sorting tests compare whole
    // lists.
    QStringList rowNames()
    {
        QStringList names;
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            names << w->panes().fileList()->topLevelItem(i)->text(0);
        return names;
    }

    // Keeps the nodes alive that the current drive points to.
    std::shared_ptr<DriveList> volumeList;
    // Made in SetUp; a test that deletes the window itself sets this to null.
    ScanResults* w = nullptr;
    FoundEntryStore* store = nullptr;
};

// Lists one deleted folder, one ordinary file and one file with an overlong name, and compares the
// visible texts with the plain values kept in other columns. The size appears as 1.5 KB and as
// 1536, and the date as a text and as a date value.
TEST_F(FileListTest, RowsCarryEveryColumnOfTheRowFormat)
{
    // The FAT root has id 1, so records given parent 1 in these tests appear in the root's list.
    store->CreateResultRoot(kScannerFat);
    FoundEntryRecord folder = storetest::folderRecord(10, 1);
    folder.flags = kEntryDeleted;
    add(folder, QStringLiteral("Old"));
    FoundEntryRecord file = storetest::fileRecord(11, 1, 1536);
    file.modifyTime = dosWords(2024, 3, 5, 14, 7, 10);
    add(file, QStringLiteral("a.txt"));
    // The name is 304 units long with its extension, well over the 255 that a row may show, so the
    // cut also removes the extension.
    add(storetest::fileRecord(12, 1, 5), QString(300, u'n') + QStringLiteral(".bin"));
    showTree();
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));

    ASSERT_EQ(w->panes().fileList()->topLevelItemCount(), 3);
    QTreeWidgetItem* f = row(QStringLiteral("a.txt"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(kKindColumn), QStringLiteral("File"));
    EXPECT_EQ(f->text(kIdColumn), QStringLiteral("11"));
    EXPECT_EQ(f->text(kParentIdColumn), QStringLiteral("1"));
    EXPECT_EQ(f->text(kSizeTextColumn), QStringLiteral("1.5 KB"));
    EXPECT_EQ(f->text(kSizeBytesColumn), QStringLiteral("1536"));
    EXPECT_EQ(f->text(kCreatedTextColumn), QString()) << "a FAT time of 0 leaves its columns empty";
    EXPECT_EQ(f->text(kModifiedTextColumn), QStringLiteral("Mar 05, 2024 02:07 PM"));
    EXPECT_EQ(f->data(kModifiedValueColumn, Qt::DisplayRole).toDateTime(), utc(2024, 3, 5, 14, 7, 10));
    EXPECT_FALSE(f->data(kCreatedValueColumn, Qt::DisplayRole).isValid());
    EXPECT_EQ(f->text(kMarkColumn), QStringLiteral("1"));
    EXPECT_EQ(f->checkState(0), Qt::Checked);
    EXPECT_EQ(f->text(kFsCodeColumn), QStringLiteral("1"));
    EXPECT_EQ(f->toolTip(0), QStringLiteral("a.txt"));
    // These columns are part of the row format but stay blank for such a file. A fill that shifted
    // its values by a column would show up here.
    for (int c : {5, 6, 9, 10})
        EXPECT_TRUE(f->text(c).isEmpty()) << c;
    EXPECT_EQ(f->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(f->font(3).family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(f->sizeHint(14), QSize(18, 18));

    QTreeWidgetItem* d = row(QStringLiteral("Old"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->text(kKindColumn), QStringLiteral("Deleted Folder"));
    EXPECT_EQ(d->text(kSizeTextColumn), QStringLiteral("--"));
    EXPECT_EQ(d->text(kSizeBytesColumn), QStringLiteral("0"));
    // The fill also records which folder is listed, here the root, and by its end it has cleared
    // the busy flag and enabled the buttons again.
    EXPECT_EQ(GlobalAppInstance().ui.ListedFolderId, 1u);
    EXPECT_EQ(rowNames().filter(QStringLiteral("nnn")).value(0).size(), 255) << "names are cut to 255 units";
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    EXPECT_TRUE(w->windowFrame().backButton()->isEnabled());
    EXPECT_TRUE(w->RecoverButton()->isEnabled());
}

// A folder or file whose structures could not all be read says so in its
// kind column; the summary counts such entries.
TEST_F(FileListTest, PartlyUnreadableEntriesSaySoInTheKindColumn)
{
    // Three folders cover the note alone, the note together with the deleted state, and neither.
    // The note is added after the kind, so a deleted folder keeps its own wording in front of it.
    store->CreateResultRoot(kScannerFat);
    FoundEntryRecord folder = storetest::folderRecord(10, 1);
    folder.flags = kEntryPartlyUnreadable;
    add(folder, QStringLiteral("Damaged"));
    FoundEntryRecord gone = storetest::folderRecord(11, 1);
    gone.flags = kEntryDeleted | kEntryPartlyUnreadable;
    add(gone, QStringLiteral("Gone"));
    add(storetest::folderRecord(12, 1), QStringLiteral("Whole"));
    showTree();
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));

    ASSERT_NE(row(QStringLiteral("Damaged")), nullptr);
    EXPECT_EQ(row(QStringLiteral("Damaged"))->text(kKindColumn), QStringLiteral("Folder, Partly unreadable"));
    EXPECT_EQ(row(QStringLiteral("Gone"))->text(kKindColumn), QStringLiteral("Deleted Folder, Partly unreadable"));
    EXPECT_EQ(row(QStringLiteral("Whole"))->text(kKindColumn), QStringLiteral("Folder"));
    EXPECT_EQ(results::ResultViews::partlyUnreadableText(2), QStringLiteral("2 folders or files could not be read completely."));
}

// The texts of sizes and dates do not sort in the order of what they mean, so each column is
// checked in both directions against an order worked out from the numbers. A folder has size 0
// and, here, no date, which puts it first when ascending and last when descending.
TEST_F(FileListTest, SortingByEachColumnUsesNumbersAndDates)
{
    store->CreateResultRoot(kScannerFat);
    const struct {
        std::uint32_t id;
        const char* name;
        std::uint64_t size;
        int year;
    } files[] = {{20, "b.jpg", 2, 2019}, {21, "C.doc", 900, 2023}, {22, "a.txt", 10000, 2001}, {23, "d.bin", 5000000, 2010}};
    for (const auto& f : files) {
        FoundEntryRecord r = storetest::fileRecord(f.id, 1, f.size);
        r.modifyTime = dosWords(f.year, 1, 2, 3, 4, 6);
        // The creation year runs against the modification year: 2019, 2023, 2001 and 2010 become
        // 2011, 2007, 2029 and 2020. A sort that used the wrong one of the two dates would
        // therefore give a different order.
        r.createTime = dosWords(2030 - (f.year - 2000), 1, 2, 3, 4, 6);
        add(r, QString::fromLatin1(f.name));
    }
    add(storetest::folderRecord(30, 1), QStringLiteral("Zeta"));
    showTree();
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(rowNames(), (QStringList{"a.txt", "b.jpg", "C.doc", "d.bin", "Zeta"})) << "by name at first";
    const struct {
        int column;
        QStringList ascending;
    } cases[] = {
        {kNameColumn, {"a.txt", "b.jpg", "C.doc", "d.bin", "Zeta"}},
        {kSizeTextColumn, {"Zeta", "b.jpg", "C.doc", "a.txt", "d.bin"}},   // a text sort would put 4.76 MB first
        {kModifiedTextColumn, {"Zeta", "a.txt", "d.bin", "b.jpg", "C.doc"}},
        {kCreatedTextColumn, {"Zeta", "C.doc", "b.jpg", "d.bin", "a.txt"}},
        {kKindColumn, {"a.txt", "b.jpg", "C.doc", "d.bin", "Zeta"}},
    };
    for (const auto& c : cases) {
        w->panes().fileList()->sortByColumn(c.column, Qt::AscendingOrder);
        QStringList names = rowNames();
        // Four files share one kind, and a sort by kind does not settle their order. Their names
        // are put in order before the comparison, while the last row is left alone so that the
        // folder must really come last.
        if (c.column == kKindColumn)   // File before Folder; ties in any order
            std::sort(names.begin(), names.end() - 1, [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
        EXPECT_EQ(names, c.ascending) << c.column;
        w->panes().fileList()->sortByColumn(c.column, Qt::DescendingOrder);
        // The reversed order is not checked for the kind column, since the tied files need not
        // come out mirrored.
        if (c.column != kKindColumn) {
            QStringList reversed = c.ascending;
            std::reverse(reversed.begin(), reversed.end());
            EXPECT_EQ(rowNames(), reversed) << c.column;
        }
    }
    // A new fill keeps the chosen order and lists in it from the first row.
    w->panes().fileList()->sortByColumn(kSizeTextColumn, Qt::DescendingOrder);
    // The loop ended on another column, so this fill can only give the expected order if it reads
    // the choice just made on the header. The folder with size 0 ends up last.
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(rowNames(), (QStringList{"d.bin", "a.txt", "C.doc", "b.jpg", "Zeta"}));
    EXPECT_TRUE(w->panes().fileList()->isSortingEnabled());
}

// A click on a header sorts the filled list by that column. The next fill
// lists in the clicked order from its first row and does not sort the list
// again at its end (on 10^5 rows that sort held the window for seconds).
TEST_F(FileListTest, AHeaderClickSortsAndTheNextFillKeepsThatOrderWithoutASort)
{
    store->CreateResultRoot(kScannerFat);
    const struct {
        std::uint32_t id;
        const char* name;
        std::uint64_t size;
    } files[] = {{20, "b.jpg", 2}, {21, "C.doc", 900}, {22, "a.txt", 10000}, {23, "d.bin", 5000000}};
    for (const auto& f : files)
        add(storetest::fileRecord(f.id, 1, f.size), QString::fromLatin1(f.name));
    showTree();
    // Real mouse clicks need a laid-out header, so the window and the list are shown before any
    // position is computed.
    w->show();
    w->panes().fileList()->show();
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    QHeaderView* header = w->panes().fileList()->header();
    // Clicks the middle of a section, away from its edges, where a press would start resizing the
    // column instead of sorting. The position is computed at each click because the sections can
    // move or change width.
    auto click = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    const QStringList bySize{"b.jpg", "C.doc", "a.txt", "d.bin"};
    click(kSizeTextColumn);
    EXPECT_EQ(rowNames(), bySize);
    // The first click on a column sorts ascending and a second one on the same column turns the
    // order round.
    click(kSizeTextColumn);
    EXPECT_EQ(rowNames(), (QStringList{"d.bin", "a.txt", "C.doc", "b.jpg"}));

    // Counting starts after the clicks, whose own sorts also change the layout. From here on a
    // layout change would mean that the fill had sorted the finished list again.
    int reorders = 0;
    QObject::connect(w->panes().fileList()->model(), &QAbstractItemModel::layoutAboutToBeChanged, w, [&] { ++reorders; });
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(rowNames(), (QStringList{"d.bin", "a.txt", "C.doc", "b.jpg"}));
    EXPECT_EQ(reorders, 0) << "the rows came in order; nothing sorts them again";
    EXPECT_TRUE(w->panes().fileList()->isSortingEnabled());
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), int{kSizeTextColumn});
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A click on a different column starts in ascending order again, although the order before it
    // was descending.
    click(kNameColumn);
    EXPECT_EQ(rowNames(), (QStringList{"a.txt", "b.jpg", "C.doc", "d.bin"}));
}

// Checks that discarded rows disappear from the list at once while their memory is released later
// in the event loop, and that none is leaked or freed twice. Each row counts itself, so the count
// must come back to 0 exactly.
TEST(FileListRows, DiscardedRowsLeaveTheListAtOnceAndAreDeletedLater)
{
    // Static because a local class cannot use an automatic variable of the function around it.
    static int alive = 0;
    struct Counted : QTreeWidgetItem {
        Counted() { ++alive; }
        ~Counted() override { --alive; }
    };
    {
        QTreeWidget list;
        auto fill = [&](int n) {
            for (int i = 0; i < n; ++i)
                list.addTopLevelItem(new Counted);
        };
        fill(3000);
        // A selected row among the discarded ones must not stay in the selection, which would
        // otherwise hold a pointer to a row on its way to deletion.
        list.topLevelItem(5)->setSelected(true);
        DiscardRows(&list);
        EXPECT_EQ(list.topLevelItemCount(), 0);
        EXPECT_TRUE(list.selectedItems().isEmpty());
        fill(3000);
        DiscardRows(&list);   // while the first rows may still wait
        QElapsedTimer waited;
        waited.start();
        // Deletion needs the event loop, so it is run until the count reaches 0. The limit of ten
        // seconds turns rows that are never deleted into a failed check instead of a test that
        // hangs.
        while (alive > 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        EXPECT_EQ(alive, 0);
        // Rows still waiting when the list goes go with it.
        fill(100);
        // No events are processed between this call and the end of the scope, so rows may still be
        // waiting when the list is destroyed. The check after the scope shows that they were freed
        // as well.
        DiscardRows(&list);
    }
    EXPECT_EQ(alive, 0);
}

// Stops a long listing halfway and checks that what remains is a clean partial list: rows of one
// folder alone, the buttons enabled and the progress display gone. A second fill without a stop
// must then reach the full count.
TEST_F(FileListTest, TheItemStopLeavesAPartialListAndAnIdleWindow)
{
    // A folder large enough that the fill runs on in slices from the event
    // loop after its first one.
    constexpr std::uint32_t kFiles = 20000;
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("Big"));
    // Ids start at 100 to stay clear of the root and the folder. The number is padded to five
    // digits (42 gives f00042.dat), so that order by name equals order by number.
    for (std::uint32_t i = 0; i < kFiles; ++i)
        add(storetest::fileRecord(100 + i, 10, i), QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0')));
    showTree();
    bool pressed = false;
    // Presses the item-stop button between two slices of the fill, once rows
    // show; other input arriving there is refused.
    QTimer presser;
    // A timer with interval 0 fires whenever the event loop gets a turn, which during a fill means
    // between two slices. It waits until a row exists, since it opens the first one and the test
    // expects a partial list that is not empty.
    QObject::connect(&presser, &QTimer::timeout, w, [&] {
        if (!GlobalAppInstance().scan.ListFillInProgress || w->panes().fileList()->topLevelItemCount() == 0)
            return;
        if (!pressed) {
            pressed = true;
            // Both calls ask for another listing and must be refused while this one runs. They
            // come before the press on stop, because after it the window might already be idle and
            // would accept them.
            w->FillRootFileList();
            w->resultViews().openFolderContents(w->panes().fileList()->topLevelItem(0));
            w->windowFrame().stopListingButton()->click();
        }
    });
    presser.start(0);
    w->FillTreeFileList(treeItem(10));
    ASSERT_TRUE(waitForListFill(w));
    presser.stop();
    EXPECT_TRUE(pressed);
    // More than no rows and fewer than the folder holds: the stop kept what was listed and took
    // effect before the end.
    const int rows = w->panes().fileList()->topLevelItemCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, static_cast<int>(kFiles));
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(w->panes().fileList()->topLevelItem(i)->text(kParentIdColumn), QStringLiteral("10")) << "no mixed listing";
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    EXPECT_TRUE(w->windowFrame().backButton()->isEnabled());
    EXPECT_TRUE(w->windowFrame().homeButton()->isEnabled());
    EXPECT_FALSE(w->windowFrame().stopListingButton()->isVisibleTo(w));
    EXPECT_FALSE(w->windowFrame().listFillProgress()->isVisibleTo(w));

    // Without a stop the whole folder is listed.
    QSignalSpy finished(w, &ScanResults::ListFillFinished);
    w->FillTreeFileList(treeItem(10));
    // The fill may already be over when the call returns. Waiting for a signal that has been sent
    // would then run into the timeout, so the wait depends on the fill still running.
    if (w->listFill().running()) {
        ASSERT_TRUE(finished.wait(60000));
    }
    EXPECT_EQ(w->panes().fileList()->topLevelItemCount(), static_cast<int>(kFiles));
}

// Input that arrives between two slices of a large fill: a header click, a
// view switch and a click on another folder. None of them mixes rows of two
// listings into the list, and what the header asked for is the order the
// list ends in.
TEST_F(FileListTest, InputDuringALargeFillLeavesOneListing)
{
    // As in the stop test, the folder must be too large for one slice; otherwise there would be no
    // moment between slices for the input to arrive.
    constexpr std::uint32_t kFiles = 20000;
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("Big"));
    add(storetest::folderRecord(11, 1), QStringLiteral("Small"));
    for (std::uint32_t i = 0; i < kFiles; ++i)
        add(storetest::fileRecord(100 + i, 10, (i * 7919) % 100000),
            QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0')));
    // These ids start beyond the last id of the large folder, which is 20099.
    for (std::uint32_t i = 0; i < 5; ++i)
        add(storetest::fileRecord(50000 + i, 11, i), QStringLiteral("s%1.dat").arg(i));
    showTree();
    ASSERT_NE(w->panes().fileTypeButton(), nullptr);

    int clicks = 0;
    QTimer input;
    QObject::connect(&input, &QTimer::timeout, w, [&] {
        if (!w->listFill().running())
            return;
        // One input per turn of the timer, so each arrives at its own point between slices. The
        // sort call after the header click settles the order on size, descending, whatever the
        // click itself had chosen.
        switch (clicks++) {
        case 0: QTest::mouseClick(w->panes().fileList()->header()->viewport(), Qt::LeftButton, {},
                                  QPoint(w->panes().fileList()->header()->sectionViewportPosition(kSizeTextColumn) + 5, 5));
                w->panes().fileList()->sortByColumn(kSizeTextColumn, Qt::DescendingOrder);
                break;
        case 1: w->panes().fileTypeButton()->click(); break;
        case 2: w->resultViews().showItem(treeItem(11)); break;
        case 3: w->panes().treeViewButton()->click(); break;
        default: break;
        }
    });
    input.start(0);
    QSignalSpy finished(w, &ScanResults::ListFillFinished);
    w->FillTreeFileList(treeItem(10));
    // If the fill had finished within the call, the timer would have had no chance to act and the
    // checks below would prove nothing.
    ASSERT_TRUE(w->listFill().running()) << "the fill is expected to run on in slices";
    ASSERT_TRUE(finished.wait(60000));
    input.stop();
    // Confirms that the four inputs above really arrived while the fill was running.
    EXPECT_GE(clicks, 4);
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    EXPECT_EQ(GlobalAppInstance().ui.ResultViewMode, 1) << "the view switch was refused while the list filled";
    ASSERT_EQ(w->panes().fileList()->topLevelItemCount(), static_cast<int>(kFiles));
    // Starts at the largest value so that the first row passes. From then on no size may exceed
    // the one before it, which checks descending order in a single pass.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w->panes().fileList()->topLevelItem(i);
        ASSERT_EQ(row->text(kParentIdColumn), QStringLiteral("10")) << "row " << i;
        const qint64 size = row->text(kSizeBytesColumn).toLongLong();
        ASSERT_LE(size, previous) << "row " << i << " in the order the header asked for";
        previous = size;
    }
    // The folder clicked during the fill can be listed once it has ended,
    // and its listing holds its own rows alone.
    w->resultViews().showItem(treeItem(11));
    ASSERT_TRUE(waitForListFill(w));
    ASSERT_EQ(w->panes().fileList()->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->panes().fileList()->topLevelItem(i)->text(kParentIdColumn), QStringLiteral("11"));
}

// A search hit in a large folder: the folder is listed in slices, the
// window stays busy until the last row is in, and then the hit is selected.
TEST_F(FileListTest, AHitInALargeFolderIsSelectedOnceItsFolderIsListed)
{
    constexpr std::uint32_t kFiles = 20000;
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("Big"));
    for (std::uint32_t i = 0; i < kFiles; ++i)
        add(storetest::fileRecord(100 + i, 10, i), QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0')));
    showTree();
    GlobalApp& app = GlobalAppInstance();
    app.ui.ResultViewMode = 1;
    CustomSearchWidget* box = w->searchWidget();
    ASSERT_NE(box, nullptr);
    QStringList infos;
    // Replaces the search box's message with a recorder, so that no dialog blocks the test and a
    // "not found" message would be noticed.
    box->showInfo = [&](const QString& text) { infos << text; };
    // Matches one file alone, the last of the names f00000.dat to f19999.dat. Its row comes at the
    // end of the listing by name, so it cannot be selected during the first slice.
    box->lineEdit->setText(QStringLiteral("f19999"));
    box->findButton->click();
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_EQ(app.scan.ListFillInProgress.load(), 1) << "the listing goes on in slices";
    // Runs the event loop until the busy flag falls, with a limit of 60 seconds. The selection is
    // checked right after that, so the hit has to be selected by the time the window says it is
    // idle.
    QDeadlineTimer deadline(60000);
    while (app.scan.ListFillInProgress && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(app.scan.ListFillInProgress.load(), 0);
    ASSERT_EQ(w->panes().fileList()->topLevelItemCount(), static_cast<int>(kFiles));
    const QList<QTreeWidgetItem*> selected = w->panes().fileList()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(kNameColumn), QStringLiteral("f19999.dat"));
    EXPECT_FALSE(w->windowFrame().stopListingButton()->isVisibleTo(w));
}

// Closing the window during a fill ends the fill with it.
TEST_F(FileListTest, ClosingTheWindowDuringAFillEndsIt)
{
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("Big"));
    for (std::uint32_t i = 0; i < 20000; ++i)
        add(storetest::fileRecord(100 + i, 10, i), QStringLiteral("f%1.dat").arg(i));
    showTree();
    w->FillTreeFileList(treeItem(10));
    ASSERT_TRUE(w->listFill().running());
    // The cancel takes effect within the call: the fill is no longer running and the busy flag is
    // clear before any event is processed.
    w->listFill().cancel();
    EXPECT_FALSE(w->listFill().running());
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    const int kept = w->panes().fileList()->topLevelItemCount();
    // Gives a slice that was already queued the time to run. If it still added rows, the count
    // would differ from the one taken before.
    QTest::qWait(100);
    EXPECT_EQ(w->panes().fileList()->topLevelItemCount(), kept) << "no slice runs after the cancel";
    // And a window deleted while its fill runs takes the fill along.
    w->FillTreeFileList(treeItem(10));
    ASSERT_TRUE(w->listFill().running());
    // Deleted with slices still outstanding. The flag is global and outlives the window, so the
    // window's end has to clear it or the application would look busy from then on.
    delete w;
    w = nullptr;
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    // A slice still queued for the deleted window would run here and touch freed memory, inside
    // this test and not in some later one.
    QTest::qWait(50);
}

// Uses the chain A, B, C with two files in C, where C is a deleted folder. Opening C from the list
// must select it in the tree, expand the folders above it and pass the state of its box to the
// rows listed.
TEST_F(FileListTest, OpeningAFolderHandsItsBoxDownAndRevealsItInTheTree)
{
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("A"));
    add(storetest::folderRecord(11, 10), QStringLiteral("B"));
    FoundEntryRecord gone = storetest::folderRecord(12, 11);
    gone.flags = kEntryDeleted;
    add(gone, QStringLiteral("C"));
    add(storetest::fileRecord(13, 12, 10), QStringLiteral("x.txt"));
    add(storetest::fileRecord(14, 12, 10), QStringLiteral("y.txt"));
    showTree();
    // Set in the store after the tree was filled. The two files in C now carry different marks,
    // which shows whether a partly checked folder leaves its children's own marks alone.
    store->entryById(14, kEntryFat)->record.treeMark = kPartlyMarked;
    GlobalAppInstance().ui.ResultViewMode = 1;
    ASSERT_NE(treeItem(12), nullptr);
    // Everything is collapsed first, so that a folder found expanded later was expanded by opening
    // C.
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
        (*it)->setExpanded(false);

    // A file row does nothing; a deleted folder row opens like any folder.
    w->FillTreeFileList(treeItem(11));
    ASSERT_EQ(rowNames(), QStringList{QStringLiteral("C")});
    treeItem(12)->setCheckState(0, Qt::PartiallyChecked);
    w->resultViews().openFolderContents(row(QStringLiteral("C")));
    ASSERT_TRUE(waitForListFill(w));
    QTreeWidgetItem* c = treeItem(12);
    EXPECT_TRUE(c->isSelected());
    EXPECT_EQ(w->panes().leftTree()->currentItem(), c);
    for (QTreeWidgetItem* up = c->parent(); up; up = up->parent())
        EXPECT_TRUE(up->isExpanded()) << qPrintable(up->text(0));
    EXPECT_EQ(rowNames().size(), 2);
    EXPECT_EQ(row(QStringLiteral("y.txt"))->checkState(0), Qt::PartiallyChecked) << "a partial folder shows own marks";
    EXPECT_EQ(GlobalAppInstance().ui.ListedFolderId, 12u);
    // Opening a file row leaves the listing as it is: the two rows of C are still there.
    w->resultViews().openFolderContents(row(QStringLiteral("x.txt")));
    EXPECT_EQ(rowNames().size(), 2);

    // Unchecked, it unmarks its children in the view.
    w->FillTreeFileList(treeItem(11));
    ASSERT_TRUE(waitForListFill(w));
    // An unchecked folder has to push its state down. The checks below look at the box, the mark
    // column and the record in the store, since a change in the view alone would be lost at the
    // next fill.
    c->setCheckState(0, Qt::Unchecked);
    w->resultViews().openFolderContents(row(QStringLiteral("C")));
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(row(QStringLiteral("x.txt"))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row(QStringLiteral("x.txt"))->text(kMarkColumn), QStringLiteral("0"));
    EXPECT_EQ(store->entryById(13, kEntryFat)->record.treeMark, kNotMarked);

    // A folder the tree does not show changes nothing.
    w->FillTreeFileList(treeItem(11));
    ASSERT_TRUE(waitForListFill(w));
    QTreeWidgetItem* orphan = row(QStringLiteral("C"));
    // Gives the row an id that no tree item has. Opening it finds nothing to reveal, so the old
    // listing must stay instead of being replaced by an empty one.
    orphan->setText(kIdColumn, QStringLiteral("999"));
    w->resultViews().openFolderContents(orphan);
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("C")});
}

TEST_F(FileListTest, TheRootListHoldsOnlyItsFileSystemWhenTheRootIdDisagrees)
{
    // An NTFS root (id 5) on a volume the drive list calls exFAT.
    GlobalAppInstance().drives.CurrentDrive->volume->fsFamily = kFamilyExFat;
    GlobalAppInstance().drives.CurrentDrive->volume->fsCode = kFsExFat;
    store->CreateResultRoot(kScannerNtfs);
    // Both files name parent 5 and differ in their file system type alone. The listing therefore
    // cannot go by the parent id only; it has to follow the type of the root, not the exFAT family
    // of the drive.
    FoundEntryRecord own = storetest::fileRecord(40, 5, 10, kEntryNtfs);
    store->AddFoundEntry(own, QStringLiteral("ntfs.txt"), kScannerNtfs);
    FoundEntryRecord other = storetest::fileRecord(41, 5, 10, kEntryFat);
    store->AddFoundEntry(other, QStringLiteral("fat.txt"), kScannerNtfs);
    showTree();
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("ntfs.txt")});
}

TEST_F(FileListTest, TheEndOfAScanListsTheRootOrTheFirstItem)
{
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("A"));
    add(storetest::fileRecord(11, 10, 10), QStringLiteral("inA.txt"));
    add(storetest::fileRecord(12, 1, 10), QStringLiteral("top.txt"));
    showTree();
    w->resultViews().showScanEndList();
    EXPECT_EQ(rowNames().size(), 2) << "a volume lists its root";
    GlobalAppInstance().drives.OpticalSource = 1;
    // Emptied so that the two rows counted next come from the new call and are not left over from
    // the one before.
    w->panes().fileList()->clear();
    w->resultViews().showScanEndList();
    EXPECT_EQ(rowNames().size(), 2) << "an optical source lists its root";
    GlobalAppInstance().drives.OpticalSource = 0;

    // A whole disk lists the first item of the tree.
    DriveListNode& disk = volumeList->append(kImageFixedDisk, 258);
    GlobalAppInstance().drives.setCurrentDrive(volumeList, &disk);
    // Points the first tree item at folder 10 instead of the root. The file inside A then appears
    // only if the list follows the first item's id, whereas listing the root would show A and
    // top.txt again.
    w->panes().leftTree()->topLevelItem(0)->setText(1, QStringLiteral("10"));
    w->resultViews().showScanEndList();
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("inA.txt")});
}

// The parent found for an entry depends on the view: view 1 gives the folder in the tree, view 2
// the folder of its file type, and a mode that is no view gives 0. An unknown id or an entry of
// another kind also gives 0, so callers can treat 0 as "no parent".
TEST_F(FileListTest, ParentLookups)
{
    store->CreateResultRoot(kScannerNtfs);
    FoundEntryRecord f = storetest::fileRecord(50, 5, 10, kEntryNtfs);
    f.typeFolderId = 777;
    store->AddFoundEntry(f, QStringLiteral("a.txt"), kScannerNtfs);
    GlobalApp& app = GlobalAppInstance();
    app.drives.CurrentDrive->volume->fsFamily = kFamilyNtfs;
    app.ui.ResultViewMode = 1;
    EXPECT_EQ(results::ResultViews::parentIdOfEntry(*w->session().store, 50, kAttrFile, kEntryFat), 5u) << "under the source's root any file system matches";
    EXPECT_EQ(results::ResultViews::parentIdOfEntry(*w->session().store, 50, kAttrFolder, kEntryNtfs), 0u);
    EXPECT_EQ(results::ResultViews::parentIdOfEntry(*w->session().store, 4242, kAttrFile, kEntryNtfs), 0u);
    EXPECT_EQ(results::ResultViews::lookupParentId(*w->session().store, 50), 5u);
    app.ui.ResultViewMode = 2;
    // Read back from the store instead of expecting 777, so the test does not depend on whether
    // adding the entry keeps that value.
    const std::uint32_t typeFolder = store->entryById(50, kEntryNtfs)->record.typeFolderId;
    EXPECT_EQ(results::ResultViews::parentIdOfEntry(*w->session().store, 50, kAttrFile, kEntryNtfs), typeFolder);
    app.ui.ResultViewMode = 7;
    EXPECT_EQ(results::ResultViews::parentIdOfEntry(*w->session().store, 50, kAttrFile, kEntryNtfs), 0u);
    EXPECT_EQ(results::ResultViews::lookupParentId(*w->session().store, 50), 0u);
    // The mode is global, so it goes back to the tree view after the invalid one.
    app.ui.ResultViewMode = 1;
}

// Covers where an icon comes from. Deleted entries, folders and names without an extension use the
// program's own images, whatever extension a folder's name seems to have; other files get an icon
// by type, which is cached by extension.
TEST_F(FileListTest, IconsComeFromOurImagesOrTheFileTypeOnceEach)
{
    // Compares pixels after bringing both images to one format, since the same picture in two
    // formats would not count as equal. A missing resource gives a null image and makes the result
    // false, so it cannot pass as a match.
    auto same = [](const QIcon& icon, const char* file) {
        const QImage want(QStringLiteral(":/images/Resources/96-DPI/") + QLatin1String(file));
        return !want.isNull() && icon.pixmap(16, 16).toImage().convertToFormat(want.format()) == want;
    };
    EXPECT_TRUE(same(results::fileIcon(QStringLiteral("a.doc"), kAttrFile, kEntryDeleted), "img_FileInfoDeleted.png"));
    EXPECT_TRUE(same(results::fileIcon(QStringLiteral("README"), kAttrFile, 0), "img_File.png"));
    EXPECT_TRUE(same(results::fileIcon(QStringLiteral("pics.old"), kAttrFolder, 0), "img_Folder.png"));
    EXPECT_TRUE(same(results::fileIcon(QStringLiteral("Gone"), kAttrFolder, kEntryDeleted), "img_FolderDeleted.png"));
    EXPECT_FALSE(results::fileIcon(QStringLiteral("Track 01"), 0x40, 0).isNull());
    EXPECT_TRUE(results::fileIcon(QStringLiteral("odd"), 0, 0).isNull());

    // The calls above left nothing here: neither the program's own images nor an entry that is
    // neither file nor folder is put into the cache.
    QHash<QString, QIcon*>& cache = GlobalAppInstance().store.IconCache;
    EXPECT_TRUE(cache.isEmpty()) << "a new window starts with an empty cache";
    const QIcon doc = results::fileIcon(QStringLiteral("a.doc"), kAttrFile, 0);
    EXPECT_FALSE(doc.isNull());
    EXPECT_FALSE(same(doc, "img_FileInfoDeleted.png"));
    results::fileIcon(QStringLiteral("x.JPG"), kAttrFile, 0);
    results::fileIcon(QStringLiteral("y.jpg"), kAttrFile, 0);
    EXPECT_TRUE(results::hasCachedIcon(QStringLiteral("1.JPG")));
    EXPECT_TRUE(results::hasCachedIcon(QStringLiteral("1.jpg")));
    // Comparing the pointer shows that the entry itself was reused. An icon built again would look
    // the same but have another address.
    const QIcon* cached = cache.value(QStringLiteral("1.jpg"));
    results::fileIcon(QStringLiteral("z.jpg"), kAttrFile, 0);
    EXPECT_EQ(cache.value(QStringLiteral("1.jpg")), cached) << "z.jpg is served from the cache";
    // One entry for doc and two for jpg, because the key keeps the case of the extension: 1.JPG
    // and 1.jpg are separate.
    EXPECT_EQ(cache.size(), 3);
    results::fileIcon(QStringLiteral("n.xyz"), 0, 0);
    EXPECT_FALSE(cache.contains(QStringLiteral("1.xyz"))) << "neither file nor folder: nothing cached";

    // At a scale with no image set our own images are missing, type icons not.
    setScale(1.1f);
    EXPECT_TRUE(results::fileIcon(QStringLiteral("Folder"), kAttrFolder, 0).isNull());
    EXPECT_TRUE(results::fileIcon(QStringLiteral("README"), kAttrFile, 0).isNull());
    EXPECT_FALSE(results::fileIcon(QStringLiteral("y.jpg"), kAttrFile, 0).isNull());
}

// Switches between the tree, file-type and deleted views and checks that each comes back as it was
// left, marks included, without being built again. The views share one tree widget, so a view that
// is not shown has to be kept elsewhere and the right copy put back.
TEST_F(FileListTest, ViewsAreKeptWhileAnotherIsShownAndBusyClicksAreUndone)
{
    store->CreateResultRoot(kScannerFat);
    add(storetest::folderRecord(10, 1), QStringLiteral("A"));
    FoundEntryRecord deleted = storetest::fileRecord(11, 10, 300);
    deleted.flags = kEntryDeleted;
    add(deleted, QStringLiteral("lost.txt"));
    add(storetest::fileRecord(12, 1, 10), QStringLiteral("top.txt"));
    showTree();
    GlobalApp& app = GlobalAppInstance();
    // Sets the totals by hand, as no scan ran: two files with 300 + 10 = 310 bytes. The text of
    // the file-type view is made from them, and 310 / 1024 = 0.302 appears as 0.30 KB.
    app.scan.FoundFileCount = 2;
    app.scan.FoundBytes = 310;
    w->OnHideMacFileSysWidget(QString());
    // The tree view has to be stored before the first switch, because coming back to it restores
    // the stored copy.
    w->resultViews().storeTreeView();
    app.ui.ResultViewMode = 1;

    // The file-type view from its builder: a source root, a group, a type folder.
    int builds = 0;
    // Stands in for the real builder and counts its calls, which is how the test sees that the
    // view is built once. It fills in the view number in column 6 and the depth in column 7, as
    // the switching code expects of items in this view.
    w->viewBuilders().BuildSourceTree = [&] {
        ++builds;
        auto* source = new QTreeWidgetItem(w->panes().leftTree(), {QStringLiteral("DATA"), QStringLiteral("1")});
        auto* group = new QTreeWidgetItem(source, {QStringLiteral("Text"), QStringLiteral("2148481805")});
        new QTreeWidgetItem(group, {QStringLiteral("TXT"), QStringLiteral("2147480000")});
        int level = 0;
        for (QTreeWidgetItem* i : {source, group, group->child(0)}) {
            i->setText(6, QStringLiteral("2"));
            i->setText(7, QString::number(level++));
            i->setCheckState(0, Qt::Checked);
        }
    };
    std::vector<std::uint32_t> listedGroups;
    // Records which item the view asks to have listed. The expected single 1 is the id of the
    // source item at the top.
    w->viewBuilders().BuildTypeTree = [&](std::uint32_t id, std::uint8_t) { listedGroups.push_back(id); };

    // Tree View while it is shown only sets the buttons.
    w->panes().fileTypeButton()->setChecked(true);
    w->panes().treeViewButton()->click();
    EXPECT_TRUE(w->panes().treeViewButton()->isChecked());
    EXPECT_FALSE(w->panes().fileTypeButton()->isChecked());
    EXPECT_EQ(app.ui.ResultViewMode, 1);

    w->panes().fileTypeButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 2);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(listedGroups, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(w->panes().fileTypeButton()->isChecked());
    EXPECT_FALSE(w->panes().treeViewButton()->isChecked());
    EXPECT_EQ(w->panes().leftTree()->topLevelItem(0)->text(0), QStringLiteral("DATA"));
    // The scan's folder count, the folder tree's items, as every view states it.
    EXPECT_EQ(app.ui.ViewTexts[UiState::TypeFoundText],
              QStringLiteral("2 files found in 2 folders. \n0.30 KB of Data Recoverable."));
    // The marked folders too are the scan's, the folder tree's boxed items.
    EXPECT_EQ(w->session().typeMarkedFolders, 2u);
    EXPECT_EQ(w->session().typeMarkedBytes, 310u);
    // A mark made in this view...
    w->panes().leftTree()->topLevelItem(0)->child(0)->setCheckState(0, Qt::Unchecked);

    w->panes().treeViewButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 1);
    EXPECT_EQ(treePaths(w->panes().leftTree()), (QSet<QString>{QStringLiteral("A")}));
    EXPECT_EQ(w->panes().leftTree()->topLevelItem(0)->text(6), QStringLiteral("1"));
    EXPECT_EQ(rowNames().size(), 2) << "the root's contents";

    // ...is there again when the view comes back, without a second build.
    w->panes().fileTypeButton()->click();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(w->panes().leftTree()->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(w->panes().leftTree()->topLevelItem(0)->isExpanded());

    // While a list is filled a view click is undone.
    app.scan.ListFillInProgress = 1;
    w->panes().treeViewButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 2);
    EXPECT_TRUE(w->panes().fileTypeButton()->isChecked());
    EXPECT_FALSE(w->panes().treeViewButton()->isChecked());
    w->panes().deletedListButton()->click();
    EXPECT_FALSE(w->panes().deletedListButton()->isChecked());
    app.scan.ListFillInProgress = 0;

    // The deleted list as its filter leaves it: the folders holding deleted
    // files, flagged in the store.
    store->entryById(11, kEntryFat)->record.inDeletedList = 1;
    store->entryById(11, kEntryFat)->record.deletedListMark = kMarked;
    auto* root = new QTreeWidgetItem(w->panes().storedDeletedView(), {QStringLiteral("DATA"), QStringLiteral("1"), QStringLiteral("0")});
    auto* a = new QTreeWidgetItem(root, {QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("1")});
    for (QTreeWidgetItem* i : {root, a})
        i->setText(8, QStringLiteral("1"));
    w->panes().deletedListButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 3);
    EXPECT_TRUE(w->panes().deletedListButton()->isChecked());
    EXPECT_FALSE(w->panes().fileTypeButton()->isChecked());
    EXPECT_EQ(w->panes().leftTree()->topLevelItem(0)->text(6), QStringLiteral("3"));
    EXPECT_EQ(w->session().deletedFileCount, 1u);
    EXPECT_EQ(w->session().deletedBytes, 300u);
    EXPECT_EQ(app.ui.ViewTexts[UiState::DeletedFoundText],
              QStringLiteral("1 files found in 2 folders. \n0.29 KB of Data Recoverable."));
    w->panes().leftTree()->topLevelItem(0)->child(0)->setSelected(true);
    w->resultViews().showItem(w->panes().leftTree()->topLevelItem(0)->child(0));
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("lost.txt")});
    EXPECT_EQ(row(QStringLiteral("lost.txt"))->text(kKindColumn), QStringLiteral("Deleted File"));
    EXPECT_FALSE(w->panes().noDeletedDataLabel()->isVisibleTo(w));

    // Back to the type view: the type copy, not the deleted list, comes back.
    w->panes().fileTypeButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 2);
    EXPECT_EQ(w->panes().leftTree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Text"));
    EXPECT_EQ(w->panes().storedDeletedView()->topLevelItem(0)->child(0)->text(0), QStringLiteral("A"));
}

// Reports the end of a scan with an empty store. The buttons a scan keeps disabled must still be
// enabled again, and the user gets a single notice that nothing was found.
TEST_F(FileListTest, AnEmptyScanGivesTheToolBarBack)
{
    w->ShowRootChild(true);
    EXPECT_EQ(GlobalAppInstance().ui.ResultViewMode, 1);
    const results::WindowFrame& frame = w->windowFrame();
    for (QPushButton* b : {frame.aboutButton(), frame.preferencesButton(), frame.resumeRecoveryButton(),
                           frame.backButton(), frame.homeButton(), w->RecoverButton()})
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    EXPECT_EQ(notices, QStringList{QStringLiteral("No Data Found !")});
}

// --- real images -------------------------------------------------------------------

class FileListImageTest : public ScanWindowTest {
protected:
    // Takes the window as an argument because each of these tests creates its own after choosing
    // an image. Null means that the name is not listed.
    QTreeWidgetItem* row(ScanResults* w, const QString& name)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(0) == name)
                return w->panes().fileList()->topLevelItem(i);
        return nullptr;
    }
    // A set, so it says which names are listed and nothing about their order or repeats.
    QSet<QString> rows(ScanResults* w) { return fileListNames(w->panes().fileList()); }
    // Looks items up by name, as the ids come from the scan and are not known beforehand. It
    // returns the first match, which is enough while the folder names in an image are unique.
    QTreeWidgetItem* treeItemNamed(ScanResults* w, const QString& name)
    {
        for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
            if ((*it)->text(0) == name)
                return *it;
        return nullptr;
    }
};

TEST_F(FileListImageTest, AFatScanListsKnownFilesWithTheirSizesAndDates)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("readme.txt"), QByteArray(700, 'r')},
        {QStringLiteral("big.bin"), QByteArray(1536 * 1024, 'b')},
        {QStringLiteral("Photos/beach.jpg"), QByteArray(5000, 'j')},
        {QStringLiteral("Photos/2024/snow.jpg"), QByteArray(9000, 's')},
    };
    // The seconds are even, since FAT stores them in steps of two. The two Photos folders and
    // snow.jpg get no time here, and the test makes no claim about their dates.
    const std::map<QString, QDateTime> times = {
        {QStringLiteral("readme.txt"), utc(2019, 6, 30, 21, 45, 12)},
        {QStringLiteral("big.bin"), utc(2008, 1, 2, 3, 4, 6)},
        {QStringLiteral("Photos/beach.jpg"), utc(2022, 8, 14, 9, 5, 0)},
    };
    const QString image =
        makeFat(QStringLiteral("dates.img"), {QStringLiteral("Photos"), QStringLiteral("Photos/2024")}, files, times);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);

    EXPECT_EQ(rows(w), (QSet<QString>{QStringLiteral("readme.txt"), QStringLiteral("big.bin"), QStringLiteral("Photos")}));
    QTreeWidgetItem* readme = row(w, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    // 700 / 1024 = 0.683 is cut to 0.68. The exact 700 stays in the bytes column, which is what
    // sorting by size relies on.
    EXPECT_EQ(readme->text(kSizeTextColumn), QStringLiteral("0.68 KB"));
    EXPECT_EQ(readme->text(kSizeBytesColumn), QStringLiteral("700"));
    EXPECT_EQ(readme->text(kModifiedTextColumn), QStringLiteral("Jun 30, 2019 09:45 PM"));
    EXPECT_EQ(readme->text(kKindColumn), QStringLiteral("File"));
    EXPECT_EQ(row(w, QStringLiteral("big.bin"))->text(kSizeTextColumn), QStringLiteral("1.5 MB"));
    EXPECT_EQ(row(w, QStringLiteral("big.bin"))->text(kModifiedTextColumn), QStringLiteral("Jan 02, 2008 03:04 AM"));
    EXPECT_EQ(row(w, QStringLiteral("Photos"))->text(kKindColumn), QStringLiteral("Folder"));
    EXPECT_EQ(row(w, QStringLiteral("Photos"))->text(kSizeTextColumn), QStringLiteral("--"));

    // Sizes sort as numbers, dates by their values.
    w->panes().fileList()->sortByColumn(kSizeTextColumn, Qt::AscendingOrder);
    // The folder counts as size 0 and comes first, and the file of 1.5 MB comes last although its
    // number is smaller than many KB values.
    EXPECT_EQ(w->panes().fileList()->topLevelItem(0)->text(0), QStringLiteral("Photos"));
    EXPECT_EQ(w->panes().fileList()->topLevelItem(2)->text(0), QStringLiteral("big.bin"));
    w->panes().fileList()->sortByColumn(kModifiedTextColumn, Qt::DescendingOrder);
    // The row above these two is Photos, whose date comes from making the image and is later than
    // 2019.
    EXPECT_EQ(w->panes().fileList()->topLevelItem(1)->text(0), QStringLiteral("readme.txt"));
    EXPECT_EQ(w->panes().fileList()->topLevelItem(2)->text(0), QStringLiteral("big.bin"));

    // A double click opens Photos: the tree shows it selected, the list its content.
    w->resultViews().openFolderContents(row(w, QStringLiteral("Photos")));
    ASSERT_TRUE(waitForListFill(w));
    QTreeWidgetItem* photos = treeItemNamed(w, QStringLiteral("Photos"));
    ASSERT_NE(photos, nullptr);
    EXPECT_TRUE(photos->isSelected());
    EXPECT_EQ(rows(w), (QSet<QString>{QStringLiteral("beach.jpg"), QStringLiteral("2024")}));
    EXPECT_EQ(row(w, QStringLiteral("beach.jpg"))->text(kModifiedTextColumn), QStringLiteral("Aug 14, 2022 09:05 AM"));
    EXPECT_EQ(row(w, QStringLiteral("beach.jpg"))->text(kSizeTextColumn), QStringLiteral("4.88 KB"));

    // A click on a folder of the tree lists it.
    QTreeWidgetItem* year = treeItemNamed(w, QStringLiteral("2024"));
    ASSERT_NE(year, nullptr);
    // Sends the tree's signal directly, which tests the connection behind a click without
    // depending on where the item is on the screen.
    Q_EMIT w->panes().leftTree()->itemClicked(year, 0);
    EXPECT_EQ(rows(w), QSet<QString>{QStringLiteral("snow.jpg")});
    EXPECT_EQ(GlobalAppInstance().ui.ListedFolderId, year->text(1).toULongLong());
}

TEST_F(FileListImageTest, AnNtfsScanListsKnownFilesWithTheirSizesAndDates)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    // The files get their times from the moment the image is made, so the test can only bracket
    // them. Two minutes on either side allow for rounding and slow tools.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-120);
    const QString image = makeNtfs(QStringLiteral("ntfs.img"), {{QStringLiteral("/notes.txt"), QByteArray(1500, 'n')},
                                                               {QStringLiteral("/photo.jpg"), QByteArray(20000, 'p')}});
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(120);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    QTreeWidgetItem* notes = row(w, QStringLiteral("notes.txt"));
    ASSERT_NE(notes, nullptr);
    // 1500 / 1024 = 1.464 is cut to 1.46, and 20000 / 1024 = 19.531 is cut to 19.53.
    EXPECT_EQ(notes->text(kSizeTextColumn), QStringLiteral("1.46 KB"));
    EXPECT_EQ(row(w, QStringLiteral("photo.jpg"))->text(kSizeTextColumn), QStringLiteral("19.53 KB"));
    EXPECT_EQ(notes->text(kFsCodeColumn), QStringLiteral("2"));
    for (int c : {kCreatedValueColumn, kModifiedValueColumn}) {
        const QDateTime t = notes->data(c, Qt::DisplayRole).toDateTime();
        EXPECT_TRUE(t >= before && t <= after) << c << " " << qPrintable(t.toString(Qt::ISODate));
    }
    // The exact time is unknown, so the text is compared with the row's own date value. This shows
    // that the two columns of a row state the same moment.
    EXPECT_EQ(notes->text(kModifiedTextColumn),
              notes->data(kModifiedValueColumn, Qt::DisplayRole).toDateTime().toString(QStringLiteral("MMM dd, yyyy hh:mm AP")));
    // Checked in both directions, because with one alone the two files might already stand in the
    // right order without any sort.
    w->panes().fileList()->sortByColumn(kSizeTextColumn, Qt::DescendingOrder);
    EXPECT_LT(w->panes().fileList()->indexOfTopLevelItem(row(w, QStringLiteral("photo.jpg"))),
              w->panes().fileList()->indexOfTopLevelItem(notes));
    w->panes().fileList()->sortByColumn(kSizeTextColumn, Qt::AscendingOrder);
    EXPECT_GT(w->panes().fileList()->indexOfTopLevelItem(row(w, QStringLiteral("photo.jpg"))),
              w->panes().fileList()->indexOfTopLevelItem(notes));
}

// Pictures of the results window after a scan, for looking at: the folder
// tree with the root's list and an opened folder, in every language.
TEST_F(FileListImageTest, RendersOfTheResultViews)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("readme.txt"), QByteArray(700, 'r')},
        {QStringLiteral("report.pdf"), QByteArray(250000, 'p')},
        {QStringLiteral("Photos/beach.jpg"), QByteArray(5000, 'j')},
        {QStringLiteral("Photos/party.png"), QByteArray(70000, 'q')},
        {QStringLiteral("Photos/2024/snow.jpg"), QByteArray(9000, 's')},
        {QStringLiteral("Music/song.mp3"), QByteArray(400000, 'm')},
    };
    const QString image = makeFat(QStringLiteral("render.img"),
                                  {QStringLiteral("Photos"), QStringLiteral("Photos/2024"), QStringLiteral("Music")}, files,
                                  {{QStringLiteral("readme.txt"), utc(2019, 6, 30, 21, 45, 12)}});
    // The pictures go into the build directory and are not compared with anything; the test fails
    // only if they cannot be made or if the checks beside them fail.
    const QString dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders");
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const auto language : testutil::kRenderLanguages) {
        SCOPED_TRACE(ui::languageCode(language).toStdString());
        // The language is set before the window is created, so that the window builds its texts in
        // it. Each language gets a new window and a scan of its own.
        setLanguage(language);
        // English pictures have no suffix, as in file_list_root.png; the others add an underscore
        // and the language code, so the languages do not overwrite each other.
        const QString suffix =
            language == ui::Language::English ? QString() : QLatin1Char('_') + ui::languageCode(language);
        ASSERT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        w->show();
        w->StartSourceScan();
        finish(w);
        closeCompletionDialog(w);
        QCoreApplication::processEvents();
        const QString root = dir + QStringLiteral("/file_list_root") + suffix + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(root));
        w->resultViews().openFolderContents(row(w, QStringLiteral("Photos")));
        ASSERT_TRUE(waitForListFill(w));
        QCoreApplication::processEvents();
        const QString photos = dir + QStringLiteral("/file_list_photos") + suffix + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(photos));
        // German and English are written out, so a translation that fails to load would be noticed
        // there. For the other languages the row is compared with what tr returns, which shows
        // only that the list uses the translated text.
        const QString file = language == ui::Language::German    ? QStringLiteral("Datei")
                             : language == ui::Language::English ? QStringLiteral("File")
                                                                 : ScanResults::tr("File");
        EXPECT_EQ(row(w, QStringLiteral("beach.jpg"))->text(kKindColumn), file);
    }
}
