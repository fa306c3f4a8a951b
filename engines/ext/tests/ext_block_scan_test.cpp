// The ext deep scan on images made by mke2fs -d and changed by debugfs: the
// named tree kept, folders found as blocks and named by their parents, lost
// folders, pictures carved from free blocks, NTFS records left by an earlier
// volume, and an unreadable block.
#include "engines/ext/linux_file_sys.h"

#include "core/signature_file.h"
#include "core/unreadable_ranges.h"
#include "engines/ext/tests/ext_test_support.h"
#include "tests/support/failing_source.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <set>

namespace {

using exttest::RecordingSink;

// Runs the image script on the first call only and keeps the result for the whole process, so the
// tests share one set of images and must not write to them. An empty string means that the script
// failed; SetUp() turns that into a skip or a failure.
QString fixtures()
{
    static QString made;
    static bool tried = false;
    if (tried)
        return made;
    // Set before the script runs, so that a failed run is remembered too and not repeated for each
    // test.
    tried = true;
    const QString dir = QStringLiteral(QDR_TEST_BINARY_DIR "/ext-block-scan-images");
    if (exttest::runFixtureScript("make_block_scan_images.sh", dir))
        made = dir;
    return made;
}

// A file that can't be opened gives the same empty array as an empty file. The picture tests
// therefore assert that an original is not empty before they compare with it.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// gtest builds a new fixture object for each test, so engine, source and sink start fresh. The
// signature list and the scan flags live in the global app instead and outlast a test, which is
// why SetUp() and TearDown() set them and put them back.
class ExtBlockScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FAIL and GTEST_SKIP both return from SetUp() and keep the test's body from running, so
        // no test works with an empty fixture path. Which of the two it is depends on whether a
        // missing tool counts as a failure in this run.
        if (fixtures().isEmpty()) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "block-scan fixtures could not be made";
            GTEST_SKIP() << "block-scan fixtures could not be made";
        }
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        // Taken before the next statement replaces the list, since TearDown() restores from it.
        saved = app.store.ActiveSignatureList;
        app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(
            LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.store.ActiveSignatureList = saved;
        app.scan.SignatureSearchEnabled = 0;
        // Sectors made unreadable by one test would otherwise still be set to fail in the next
        // one.
        test_support::failingReads() = {};
    }

    static QString path(const char* name) { return fixtures() + QLatin1Char('/') + QLatin1String(name); }

    // Opens the image, attaches the sink, and runs Init() and then the deep scan with signature
    // search on. It clears nothing the sink already holds, so a test that scans more than once
    // empties sink.entries itself. Sectors that are to fail must be set before the call.
    void deepScan(const QString& image, bool withFailures = false)
    {
        ASSERT_TRUE(source.open(engine.volume(), image));
        if (withFailures)
            test_support::installFailingSource();
        engine.setSink(&sink);
        engine.Init();
        GlobalAppInstance().scan.SignatureSearchEnabled = 1;
        engine.DeepScan();
        // The engine is declared before the sink and so is destroyed after it; detaching leaves it
        // no pointer to a dead sink. The entries stay in the sink for the checks.
        engine.setSink(nullptr);
    }

    // Streams an entry through the engine and joins the pieces in the order they arrive, so a
    // comparison with the original covers both content and order. The entry is passed by value,
    // which leaves the sink's record as the scan gave it.
    QByteArray readBack(FoundEntryRecord entry)
    {
        QByteArray data;
        const FileDataStatus status = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
            data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            return true;
        });
        EXPECT_TRUE(status.found);
        return data;
    }

    // insert() reports false in its second member for an id already seen, and the message then
    // names the entry. The last check makes sure that no entry takes the id that top folders such
    // as "Lost Folders" and "Raw Data" give as their parent.
    void expectUniqueIds() const
    {
        std::set<std::uint64_t> ids;
        for (const auto& [r, n] : sink.entries)
            EXPECT_TRUE(ids.insert(r.id).second) << "id " << r.id << " twice (" << qPrintable(n) << ")";
        EXPECT_EQ(ids.count(ReservedFolderId::kRootFat), 0u);
    }

    exttest::ImageSource source;
    LinuxFileSys engine;
    RecordingSink sink;
    std::shared_ptr<const std::vector<SignatureRecord>> saved;
};

// A deep scan lists the tree under the names the root's walk gives; the
// block scan that follows lists none of those folders again.
TEST_F(ExtBlockScan, ADeepScanKeepsTheNamedTreeAndListsNoFolderTwice)
{
    const QString image = path("intact.img");
    // The expected inode numbers come from debugfs, so the ids are checked against a source
    // independent of the engine.
    const auto files = exttest::debugfsStat(image, {QStringLiteral("/d1"), QStringLiteral("/d1/d2"), QStringLiteral("/d3")});
    deepScan(image);
    const std::uint32_t d1 = files.at(QStringLiteral("/d1")).inode;
    const std::uint32_t d2 = files.at(QStringLiteral("/d1/d2")).inode;
    const std::uint32_t d3 = files.at(QStringLiteral("/d3")).inode;
    for (const auto& [name, ino] : {std::pair{"d1", d1}, std::pair{"d3", d3}}) {
        const FoundEntryRecord* folder = sink.named(QLatin1String(name));
        ASSERT_NE(folder, nullptr) << name;
        EXPECT_EQ(folder->id, ino);
        // Inode 2 is the root directory on ext volumes.
        EXPECT_EQ(folder->parentId, 2u);
        EXPECT_TRUE(folder->isFolder());
    }
    for (const std::uint32_t ino : {d1, d2, d3})
        EXPECT_EQ(sink.named(QString::number(ino)), nullptr) << "listed again under its inode number: " << ino;
    // childrenOf() gives a set, so a missing or extra name shows here but the same name listed
    // twice does not. The inode-number check above and expectUniqueIds() look for repeats.
    EXPECT_EQ(sink.childrenOf(2), (std::set<QString>{QStringLiteral("d1"), QStringLiteral("d3"), QStringLiteral("lost+found")}));
    EXPECT_EQ(sink.childrenOf(d1), (std::set<QString>{QStringLiteral("one.txt"), QStringLiteral("d2")}));
    EXPECT_EQ(sink.childrenOf(d2), std::set<QString>{QStringLiteral("two.bin")});
    EXPECT_EQ(sink.childrenOf(d3), std::set<QString>{QStringLiteral("three.txt")});
    EXPECT_EQ(readBack(*sink.named(QStringLiteral("two.bin"))), fileBytes(path("tree/d1/d2/two.bin")));
    EXPECT_EQ(sink.named(QStringLiteral("Lost Folders")), nullptr);
    expectUniqueIds();
}

// With the root's inode cleared nothing can be walked from it: the folders
// are found as blocks, and the root's first block still names them. A quick
// scan that finds nothing goes on with the same block scan.
TEST_F(ExtBlockScan, FoldersFoundAsBlocksTakeTheNamesTheirParentGaveThem)
{
    // The image is changed below, so the test works on a copy; the other tests still need
    // intact.img as it was made.
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("no-root.img"));
    ASSERT_TRUE(QFile::copy(path("intact.img"), image));
    // In debugfs, <2> names an inode by number and clri clears that inode. Only the inode goes:
    // the root's directory block keeps its entries.
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("clri <2>"), image}),
              0);
    // Asked of the intact image, because debugfs can't resolve a path such as /d1 in the copy once
    // the root's inode is cleared.
    const auto files = exttest::debugfsStat(path("intact.img"), {QStringLiteral("/d1"), QStringLiteral("/d3")});
    const struct {
        const char* scan;
        bool deep;
    } cases[] = {{"deep scan", true}, {"quick scan that finds nothing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scan);
        // Engine and sink serve both cases. Without this, entries of the deep scan could satisfy
        // the checks meant for the quick scan.
        sink.entries.clear();
        ASSERT_TRUE(source.open(engine.volume(), image));
        engine.setSink(&sink);
        engine.Init();
        if (c.deep)
            engine.DeepScan();
        else
            engine.QuickScan();
        engine.setSink(nullptr);
        for (const char* name : {"d1", "d3"}) {
            const FoundEntryRecord* folder = sink.named(QLatin1String(name));
            ASSERT_NE(folder, nullptr) << name;
            EXPECT_EQ(folder->id, files.at(QLatin1Char('/') + QLatin1String(name)).inode);
            // The folders still hang under inode 2, although that inode itself can no longer be
            // read as a folder.
            EXPECT_EQ(folder->parentId, 2u);
        }
        EXPECT_EQ(sink.childrenOf(sink.named(QStringLiteral("d1"))->id),
                  (std::set<QString>{QStringLiteral("one.txt"), QStringLiteral("d2")}));
        EXPECT_EQ(sink.childrenOf(sink.named(QStringLiteral("d3"))->id), std::set<QString>{QStringLiteral("three.txt")});
        EXPECT_EQ(sink.named(QStringLiteral("Lost Folders")), nullptr);
        expectUniqueIds();
    }
}

// b's parent a is gone (its entry and inode): b is listed under "Lost
// Folders", by the name a's first block gave it while that block is there,
// else by its block.
TEST_F(ExtBlockScan, AFolderWhoseParentIsGoneIsListedUnderLostFolders)
{
    // The flag tells which name b should have: its own, or the one built from its block number.
    const struct {
        const char* image;
        bool named;
    } cases[] = {{"lost.img", true}, {"lost-nameless.img", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        sink.entries.clear();
        deepScan(path(c.image));
        const FoundEntryRecord* lost = sink.named(QStringLiteral("Lost Folders"));
        ASSERT_NE(lost, nullptr);
        EXPECT_NE(lost->id, ReservedFolderId::kRootFat);
        EXPECT_EQ(lost->parentId, ReservedFolderId::kRootFat);
        const std::set<QString> below = sink.childrenOf(lost->id);
        // Exactly one child, b: its subfolder c must stay below b and not be listed here as a lost
        // folder of its own. The assertion also guards the begin() that follows.
        ASSERT_EQ(below.size(), 1u);
        const FoundEntryRecord* b = sink.named(*below.begin());
        ASSERT_NE(b, nullptr);
        // With no name left, a folder that starts at block 1234 is expected as "Folder 1234".
        EXPECT_EQ(*below.begin(), c.named ? QStringLiteral("b") : QStringLiteral("Folder ") + QString::number(b->startLocation));
        EXPECT_EQ(sink.childrenOf(b->id), (std::set<QString>{QStringLiteral("file-in-b.txt"), QStringLiteral("c")}));
        EXPECT_EQ(sink.childrenOf(sink.named(QStringLiteral("c"))->id), std::set<QString>{QStringLiteral("file-in-c.txt")});
        EXPECT_EQ(readBack(*sink.named(QStringLiteral("file-in-c.txt"))), QByteArray("in c\n"));
        // The root keeps only lost+found, so b was not attached to it in place of the missing a.
        EXPECT_EQ(sink.childrenOf(2), std::set<QString>{QStringLiteral("lost+found")});
        expectUniqueIds();
    }
}

// Scans two images and gathers what was carved twice over: by content, to find each picture
// wherever it was carved, and by start block, to tie one picture to a known place.
TEST_F(ExtBlockScan, DeletedPicturesAreCarvedWholeFromFreeBlocks)
{
    for (const char* name : {"pics-1k.img", "pics-4k.img"}) {
        SCOPED_TRACE(name);
        sink.entries.clear();
        const QString image = path(name);
        deepScan(image);
        const FoundEntryRecord* raw = sink.named(QStringLiteral("Raw Data"));
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(raw->parentId, ReservedFolderId::kRootFat);
        std::set<QByteArray> carved;
        std::map<std::uint64_t, QByteArray> byBlock;
        for (const auto& [r, n] : sink.entries) {
            // Folders and entries that came from directory or file records are left out; only
            // files found by signature count.
            if (r.isFolder() || !(r.flags & kEntryCarved))
                continue;
            const QByteArray data = readBack(r);
            carved.insert(data);
            byBlock[r.startLocation] = data;
        }
        for (const char* pic : {"p1.jpg", "p2.png", "p3.jpg", "last.jpg"}) {
            const QByteArray original = fileBytes(path("pics/") + QLatin1String(pic));
            ASSERT_FALSE(original.isEmpty());
            EXPECT_TRUE(carved.count(original)) << pic << " not carved byte for byte";
        }
        // The script leaves the block number as text beside the image; trimmed() drops the line
        // end before the conversion.
        const std::uint64_t lastBlock = fileBytes(image + QStringLiteral(".last-block")).trimmed().toULongLong();
        // If nothing was carved at that block, operator[] adds an empty array and the comparison
        // fails.
        EXPECT_EQ(byBlock[lastBlock], fileBytes(path("pics/last.jpg")));
        const FoundEntryRecord* jpeg = sink.named(QStringLiteral("JPEG"));
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(jpeg->parentId, raw->id);
        expectUniqueIds();
    }
}

// Pictures among blank free blocks at the edges of the scan's 8 MiB steps
// (each step is read while the one before it is examined): a header in a
// step's last block, whose file runs on into the next step, and one in a
// step's first block behind a blank step end. Each is carved byte for byte.
// With a sector of a blank block in the third step unreadable, so that the
// step's whole read fails, the same files are carved, that block is
// counted, and the scan's record holds that one sector, not the step.
TEST_F(ExtBlockScan, PicturesAtStepEdgesAreCarvedWholeAndABadBlockAloneIsRecorded)
{
    const QString image = path("steps-4k.img");
    std::map<std::uint64_t, QByteArray> placed;
    // Each line holds a file name and its block, parted by a space. The empty piece behind the
    // last line end has one field and is passed over.
    for (const QByteArray& line : fileBytes(image + QStringLiteral(".blocks")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            placed[fields[1].toULongLong()] = fileBytes(path("steps/") + QString::fromLatin1(fields[0]));
    }
    ASSERT_EQ(placed.size(), 3u);
    // Sector 40002, the third of the eight 512-byte sectors in 4 KiB block 5000. An 8 MiB step
    // holds 2048 such blocks, so the third step covers blocks 4096 to 6143 and this one lies
    // inside it.
    constexpr std::uint64_t kBadSector = 5000 * 8 + 2;
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a sector of block 5000 unreadable" : "all readable");
        sink.entries.clear();
        test_support::installFailingSource();
        test_support::failingReads() = {};
        if (failing)
            test_support::failingReads().failSectors(kBadSector);
        UnreadableRanges record;
        {
            // The inner braces end the scope with the scan, so the record is complete before it is
            // compared and the later read-back stays out of it.
            const UnreadableRangeScope scope(&record);
            deepScan(image, failing);
        }
        // Lifted before the carved files are read back, so that the comparison judges where the
        // scan placed them and not a failing read.
        test_support::failingReads() = {};
        std::map<std::uint64_t, QByteArray> carved;
        for (const auto& [r, n] : sink.entries)
            if (!r.isFolder() && (r.flags & kEntryCarved))
                carved[r.startLocation] = readBack(r);
        for (const auto& [block, bytes] : placed) {
            ASSERT_FALSE(bytes.isEmpty());
            EXPECT_EQ(carved[block], bytes) << "the picture at block " << block;
        }
        // The two counts differ in unit: the engine counts one whole block, while the record below
        // holds the single sector 40002.
        EXPECT_EQ(engine.unreadableBlocks(), failing ? 1u : 0u);
        const std::vector<UnreadableRange> bad{{kBadSector, 1, platform::ReadError::Io}};
        EXPECT_EQ(record.ranges(), failing ? bad : std::vector<UnreadableRange>{});
        expectUniqueIds();
    }
}

// With 128-byte inodes a carved file is sized along the block map a file
// written in one piece has: twelve blocks, then the indirect block's list.
// The long picture is read back past its indirect block; the short one
// still spans twelve blocks.
TEST_F(ExtBlockScan, OnExt3CarvedFilesFollowTheBlockMap)
{
    const QString image = path("pics-ext3.img");
    deepScan(image);
    std::map<std::uint64_t, FoundEntryRecord> byBlock;
    for (const auto& [r, n] : sink.entries)
        if (!r.isFolder() && (r.flags & kEntryCarved))
            byBlock[r.startLocation] = r;
    // A block count of 0 means that the expected size is worked out from the original's length.
    const struct {
        const char* name;
        std::uint64_t blocks;
    } cases[] = {{"big.jpg", 0}, {"small.jpg", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = fileBytes(path("pics128/") + QLatin1String(c.name));
        ASSERT_FALSE(original.isEmpty());
        const std::uint64_t start =
            fileBytes(image + QStringLiteral(".%1.block").arg(QLatin1String(c.name))).trimmed().toULongLong();
        ASSERT_TRUE(byBlock.count(start)) << "nothing carved at block " << start;
        const FoundEntryRecord& carved = byBlock.at(start);
        // Rounds up to whole 1 KiB blocks: an original of 20000 bytes gives 21023 / 1024 = 20
        // blocks, or 20480 bytes. The short picture is expected at 12 blocks, 12288 bytes,
        // whatever its own length.
        const std::uint64_t blocks = c.blocks ? c.blocks : (static_cast<std::uint64_t>(original.size()) + 1023) / 1024;
        EXPECT_EQ(carved.size, blocks * 1024);
        const QByteArray data = readBack(carved);
        EXPECT_EQ(static_cast<std::uint64_t>(data.size()), carved.size);
        // The carved file ends on a block boundary, so only its beginning is compared. Were the
        // indirect block taken for data, the bytes from offset 12288 on would be wrong.
        EXPECT_EQ(data.left(original.size()), original) << "the picture is read past its indirect block";
    }
    expectUniqueIds();
}

// With larger inodes a type the user added grows block by block up to the
// next block where a known signature starts, or up to its maximum size.
TEST_F(ExtBlockScan, OnExt4AUserTypeGrowsByBlocksToTheNextSignature)
{
    // The lengths are kept beside the texts and must match them: 9 for "QXF Files", 3 for "QXF"
    // and 8 for "QXFMAGIC".
    SignatureRecord qxf;
    qxf.typeName = "QXF Files";
    qxf.typeNameLength = 9;
    qxf.extension = "QXF";
    qxf.extensionLength = 3;
    qxf.headerLength = 8;
    std::memcpy(qxf.headerBytes.data(), "QXFMAGIC", 8);
    qxf.selected = 1;
    qxf.typeId = 236;
    qxf.maxSizeKb = 16;
    // The active list is shared and const, so the test extends a copy and swaps the pointer. This
    // has to happen before deepScan(); TearDown() puts the saved list back.
    auto list = std::make_shared<std::vector<SignatureRecord>>(*GlobalAppInstance().store.ActiveSignatureList.load());
    list->push_back(qxf);
    GlobalAppInstance().store.ActiveSignatureList = list;

    const QString image = path("grow.img");
    deepScan(image);
    auto startOf = [&](const char* name) {
        return fileBytes(image + QStringLiteral(".%1.block").arg(QLatin1String(name))).trimmed().toULongLong();
    };
    const std::uint64_t a = startOf("a.qxf");
    const std::uint64_t b = startOf("b.qxf");
    // File a fills five 1 KiB blocks, a to a + 4. The size check on a below rests on b's header
    // standing in the very next block.
    ASSERT_EQ(b, a + 5) << "the fixture writes b right behind a";
    std::map<std::uint64_t, std::pair<FoundEntryRecord, QString>> byBlock;
    for (const auto& [r, n] : sink.entries)
        if (!r.isFolder() && (r.flags & kEntryCarved))
            byBlock[r.startLocation] = {r, n};
    ASSERT_TRUE(byBlock.count(a));
    ASSERT_TRUE(byBlock.count(b));
    EXPECT_EQ(byBlock[a].first.size, 5u * 1024) << "a stops where b's header starts";
    // No known signature stops b earlier, so it grows to maxSizeKb: 16 blocks, 16384 bytes.
    EXPECT_EQ(byBlock[b].first.size, 16u * 1024) << "b stops at the type's maximum size";
    EXPECT_TRUE(byBlock[a].second.endsWith(QStringLiteral(".QXF"))) << qPrintable(byBlock[a].second);
    // a.qxf has 5000 bytes; the five blocks hold 5120, so the carved file ends with 120 zero bytes
    // of the last block.
    EXPECT_EQ(readBack(byBlock[a].first), fileBytes(path("grow/a.qxf")) + QByteArray(120, '\0'));
}

// The files are found through NTFS records on what is now an ext volume, and are read back through
// the same engine as ext files.
TEST_F(ExtBlockScan, NtfsRecordsOfAnEarlierVolumeAreListedAndReadBack)
{
    deepScan(path("ntfs.img"));
    const FoundEntryRecord* folders = sink.named(QStringLiteral("NTFS Folders"));
    ASSERT_NE(folders, nullptr);
    const FoundEntryRecord* notes = sink.named(QStringLiteral("notes.txt"));
    const FoundEntryRecord* data = sink.named(QStringLiteral("data.bin"));
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(notes->fsCode, kEntryNtfs);
    // NTFS places file data by cluster number, so the engine must find the earlier volume's
    // cluster size; with a wrong one, data outside the records would be read from the wrong place.
    EXPECT_EQ(engine.ntfsSectorsPerCluster(), 8);
    EXPECT_EQ(readBack(*notes), fileBytes(path("ntfs-files/notes.txt")));
    EXPECT_EQ(readBack(*data), fileBytes(path("ntfs-files/data.bin")));
    expectUniqueIds();
}

// Checks the same for FAT, where the folder tree has to come from directory entries: a short name,
// a long name, and a subfolder with a file in it.
TEST_F(ExtBlockScan, FatFoldersOfAnEarlierVolumeAreListedAndReadBack)
{
    deepScan(path("fat.img"));
    const FoundEntryRecord* folders = sink.named(QStringLiteral("FAT Folders"));
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->id, ReservedFolderId::kFatFolders);
    // A FAT entry gives only the first cluster of a file, so reading it back depends on this
    // value.
    EXPECT_EQ(engine.fatSectorsPerCluster(), 4);
    const FoundEntryRecord* report = sink.named(QStringLiteral("REPORT.TXT"));
    const FoundEntryRecord* inner = sink.named(QStringLiteral("A long inner name.bin"));
    const FoundEntryRecord* d2 = sink.named(QStringLiteral("D2"));
    ASSERT_NE(report, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(inner->parentId, d2->id);
    // D2 and REPORT.TXT lay in the same folder and must share a parent, whatever id that parent
    // was given.
    EXPECT_EQ(d2->parentId, report->parentId);
    EXPECT_EQ(report->fsCode, kEntryFat);
    EXPECT_EQ(readBack(*report), fileBytes(path("fat-files/report.txt")));
    EXPECT_EQ(readBack(*inner), fileBytes(path("fat-files/inner.bin")));
    expectUniqueIds();
}

// Runs the whole path through the scanprobe program, from scan to saved file. It is a separate
// process, so nothing that SetUp() put into the global app reaches it.
TEST_F(ExtBlockScan, FilesOfEarlierVolumesAreSavedWhole)
{
    struct Case {
        const char* image;
        const char* saved;
        const char* original;
    };
    for (const Case& c : {Case{"ntfs.img", "NTFS Folders/data.bin", "ntfs-files/data.bin"},
                          Case{"fat.img", "D2/A long inner name.bin", "fat-files/inner.bin"}}) {
        SCOPED_TRACE(c.image);
        QTemporaryDir out{QStringLiteral("/dev/shm/qdr-ext-block-scan-XXXXXX")};
        ASSERT_TRUE(out.isValid());
        const QString dest = out.filePath(QStringLiteral("saved"));
        QByteArray text;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--recover"), dest, path(c.image)}, &text),
                  0)
            << text.constData();
        QStringList found;
        QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // Matched by the end of the path, so the test does not depend on the folders scanprobe
            // makes above it.
            if (f.endsWith(QLatin1String(c.saved)))
                found << f;
        }
        // Exactly one match: none means that the file was not saved, two that it was saved twice.
        // It also guards first().
        ASSERT_EQ(found.size(), 1) << text.constData();
        EXPECT_EQ(fileBytes(found.first()), fileBytes(path(c.original)));
    }
}

// The root's inode is cleared, so that the folders come from the block scan.
TEST_F(ExtBlockScan, AnUnreadableBlockIsPassedOverAndTheScanGoesOn)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("no-root.img"));
    ASSERT_TRUE(QFile::copy(path("intact.img"), image));
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("clri <2>"), image}),
              0);
    const auto files = exttest::debugfsStat(path("intact.img"), {QStringLiteral("/d1"), QStringLiteral("/d3")});
    const exttest::DebugfsFile& d1 = files.at(QStringLiteral("/d1"));
    ASSERT_FALSE(d1.data.empty());
    test_support::installFailingSource();
    // Fails the whole first block of d1: debugfs gives 4 KiB block numbers, each worth eight
    // sectors, so block 100 would be sectors 800 to 807.
    test_support::failingReads().failSectors(d1.data.front().physical * 8, 8);
    deepScan(image, true);
    EXPECT_EQ(engine.unreadableBlocks(), 1u);
    // d1's block was not examined (neither it nor an older buffer's
    // contents in its place); d3 in the same step and the later steps were.
    EXPECT_EQ(sink.named(QStringLiteral("d1")), nullptr);
    EXPECT_EQ(sink.named(QString::number(d1.inode)), nullptr);
    // d3 shows that the scan went on: it is still found, with its name, inode number and file.
    const FoundEntryRecord* d3 = sink.named(QStringLiteral("d3"));
    ASSERT_NE(d3, nullptr);
    EXPECT_EQ(d3->id, files.at(QStringLiteral("/d3")).inode);
    EXPECT_EQ(sink.childrenOf(d3->id), std::set<QString>{QStringLiteral("three.txt")});
    expectUniqueIds();
}

} // namespace
