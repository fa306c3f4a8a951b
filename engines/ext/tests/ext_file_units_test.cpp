// Reading found ext files back as saving and preview read them
// (LinuxFileSys::GetFileUnits and StreamFoundFile), on the images of the
// fixture script: live files equal debugfs's dump, holes and unwritten
// extents are zeros at their place, deleted files follow the guessed block
// map, entries with a base sector are read in 8 MiB units, and unreadable
// sectors are zeros and counted.
#include "engines/ext/tests/ext_test_support.h"

#include "engines/ext/linux_file_sys.h"
#include "tests/support/failing_source.h"

#include <QFile>

using namespace exttest;

namespace {

// Each test opens a volume through `source`, turns debugfs's view of a file into a found entry
// with live(), and compares the bytes stream() collects with bytes obtained another way. The
// LinuxFileSys objects are locals of the test bodies, so they are destroyed before the fixture's
// `source` and `tmp`.
class ExtFileUnitsTest : public ::testing::Test {
protected:
    void SetUp() override { EXT_REQUIRE_IMAGES(); }
    // The failing-read settings outlive a test. Clearing them drops the failed sectors and also an
    // onRead callback that refers to a local of the finished test.
    void TearDown() override { test_support::failingReads() = {}; }

    struct Streamed {
        QByteArray data;
        FileDataStatus status;
    };
    static Streamed stream(LinuxFileSys& fs, FoundEntryRecord entry)
    {
        Streamed out;
        // The sink returns true each time, so the reader is never asked to stop early and the
        // status describes a whole pass over the file.
        out.status = fs.StreamFoundFile(entry, [&out](const std::uint8_t* d, std::size_t n) {
            out.data.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            return true;
        });
        return out;
    }
    static FoundEntryRecord live(const DebugfsFile& f)
    {
        // Only the id, size and attributes are filled in. Tests of deleted files or of entries
        // with a base sector must set flags, startLocation and originRef themselves.
        FoundEntryRecord e;
        e.id = f.inode;
        e.size = f.size;
        e.attributes = kAttrFile;
        return e;
    }
    // `debugfs -R "dump PATH out"`.
    QByteArray dump(const QString& img, const QString& path)
    {
        // The output name is the same for every call, so the previous dump is removed first;
        // otherwise a failed dump could be mistaken for a good one.
        const QString out = tmp.filePath(QStringLiteral("dumped"));
        QFile::remove(out);
        EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"),
                                                             QStringLiteral("dump \"%1\" %2").arg(path, out), img}),
                  0);
        return testutil::readFile(out);
    }

    QTemporaryDir tmp;
    ImageSource source;
};

// An ext2 inode names twelve data blocks itself and reaches the thirteenth through an indirect
// block, so with 1 KiB blocks the second and third paths lie on either side of that edge. The last
// path is not ASCII, which is why the list is converted with fromUtf8.
const char* const kLivePaths[] = {"/a.txt",
                                  "/twelve-1k-blocks.bin",
                                  "/thirteen-1k-blocks.bin",
                                  "/docs/indirect.bin",
                                  "/docs/nested/double-indirect.bin",
                                  "/sparse.bin",
                                  "/names/ünïcode/file.dat"};

} // namespace

TEST_F(ExtFileUnitsTest, LiveFilesEqualDebugfsDumpsOnEveryLayout)
{
    struct Case {
        const char* image;
        std::vector<const char*> extra;   // inline files
    };
    // Only the inline image has extra files. An empty `extra` therefore also selects the source
    // tree and the sparse-run checks below.
    for (const Case& c : {Case{"ext2-1k.img", {}}, Case{"ext3-4k.img", {}}, Case{"ext4-1k.img", {}},
                          Case{"ext4-4k.img", {}}, Case{"inline.img", {"/inline30.bin", "/inline100.bin"}}}) {
        SCOPED_TRACE(c.image);
        LinuxFileSys fs;
        ASSERT_TRUE(source.open(fs.volume(), image(c.image)));
        QStringList paths;
        for (const char* p : kLivePaths)
            paths << QString::fromUtf8(p);
        for (const char* p : c.extra)
            paths << QString::fromUtf8(p);
        const auto stats = debugfsStat(image(c.image), paths);
        for (const QString& p : paths) {
            SCOPED_TRACE(p.toStdString());
            const DebugfsFile& f = stats.at(p);
            const Streamed got = stream(fs, live(f));
            EXPECT_TRUE(got.status.complete());
            EXPECT_EQ(got.data.size(), static_cast<qsizetype>(f.size));
            const QString tree = QLatin1String(c.extra.empty() ? "/tree" : "/inline-tree");
            EXPECT_TRUE(got.data == testutil::readFile(images() + tree + p));
            FoundEntryRecord e = live(f);
            // The second argument is false for an ordinary entry; true asks for the rule for files
            // of a deleted folder.
            const FileUnits units = fs.GetFileUnits(e, false);
            // Size decides as well as name: on the inline image an ordinary file of at most 60
            // bytes also fits in the inode, while a longer inline file is recognised by its
            // prefix.
            if (p.startsWith(QLatin1String("/inline")) || (!c.extra.empty() && f.size <= 60)) {
                // debugfs dumps the inode's whole 60-byte data area, not
                // the file's length, so only the tree tells.
                EXPECT_EQ(units.kind, FileUnits::Kind::Resident);
                continue;
            }
            EXPECT_TRUE(got.data == dump(image(c.image), p));
            ASSERT_EQ(units.kind, FileUnits::Kind::Units);
            EXPECT_EQ(units.sectorsPerUnit, fs.volume().sectorsPerBlock());
            // The sparse file's hole is a run of zeros before its one block
            // (mke2fs writes its first block on the inline image).
            if (p == QLatin1String("/sparse.bin") && c.extra.empty()) {
                // This is an ASSERT because runs[0] and runs[1] are indexed below.
                ASSERT_GE(units.runs.size(), 2u);
                EXPECT_TRUE(units.runs[0].sparse);
                // Units are blocks here, so the product is the hole's length in bytes whatever the
                // block size: 10,240 units of 1 KiB or 2,560 units of 4 KiB both make 10 MiB.
                EXPECT_EQ(units.runs[0].units * fs.volume().blockBytes(), 10u << 20);
                EXPECT_FALSE(units.runs[1].sparse);
            }
        }
    }
}

TEST_F(ExtFileUnitsTest, APreallocatedExtentReadsAsZerosOfTheFilesLength)
{
    LinuxFileSys fs;
    ASSERT_TRUE(source.open(fs.volume(), image("ext4-1k.img")));
    const DebugfsFile f = debugfsStat(image("ext4-1k.img"), {QStringLiteral("/prealloc")}).at(QStringLiteral("/prealloc"));
    // The file must really have blocks mapped, otherwise a plain hole would give the same zeros
    // and the test would prove nothing about unwritten extents.
    ASSERT_FALSE(f.data.empty());
    // Its old blocks hold other bytes: they must not come through.
    QFile img(image("ext4-1k.img"));
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    FoundEntryRecord e = live(f);
    // The entry's size is set here rather than taken from the inode: 40 KiB in 1 KiB blocks is the
    // 40 units expected below.
    e.size = 40 * 1024;
    const FileUnits units = fs.GetFileUnits(e, false);
    ASSERT_EQ(units.runs.size(), 1u);
    // The extent has blocks on disk, yet it is reported as sparse, so a caller that goes by the
    // runs does not read those blocks.
    EXPECT_TRUE(units.runs[0].sparse);
    EXPECT_EQ(units.runs[0].units, 40u);
    const Streamed got = stream(fs, e);
    EXPECT_TRUE(got.status.complete());
    EXPECT_EQ(got.data, QByteArray(40 * 1024, '\0'));
}

TEST_F(ExtFileUnitsTest, DeletedFilesAndFilesOfDeletedFoldersFollowTheGuessedBlockMap)
{
    // ext2 with 128-byte inodes: twelve blocks, then those the indirect
    // blocks found after them name; ext4: one run from the first block.
    for (const char* name : {"ext2-1k.img", "ext3-4k.img", "ext4-4k.img"}) {
        SCOPED_TRACE(name);
        // debugfs changes the image below, so each pass works on its own copy and leaves the
        // shared image as it was. QFile::copy does not overwrite, hence the removal first.
        const QString copy = tmp.filePath(QLatin1String(name));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(image(name), copy));
        const QStringList paths = {QStringLiteral("/thirteen-1k-blocks.bin"), QStringLiteral("/docs/indirect.bin"),
                                   QStringLiteral("/docs/nested/double-indirect.bin")};
        // Taken before the deletion, because the sizes and first blocks are still needed once the
        // paths are gone.
        const auto stats = debugfsStat(copy, paths);
        {
            // Before the deletion: a live file read by the rule for files of
            // a deleted folder gives the same bytes.
            LinuxFileSys fs;
            // This volume object lives only in the inner block. After the deletions a fresh one is
            // opened, so nothing read from the copy earlier can carry over.
            ASSERT_TRUE(source.open(fs.volume(), copy));
            for (const QString& p : paths) {
                SCOPED_TRACE(p.toStdString());
                FoundEntryRecord e = live(stats.at(p));
                // The guess starts from the first data block, so the entry must carry it in
                // startLocation.
                e.startLocation = stats.at(p).data.front().physical;
                e.id = 0;   // the inode is not read
                const FileUnits units = fs.GetFileUnits(e, true);
                ASSERT_EQ(units.kind, FileUnits::Kind::Units);
                FoundEntryRecord asDeleted = e;
                // StreamFoundFile has no argument for the deleted-folder rule, so the deleted flag
                // on a copy of the entry leads it to the guessed map.
                asDeleted.flags = kEntryDeleted;
                const Streamed got = stream(fs, asDeleted);
                EXPECT_TRUE(got.status.complete());
                EXPECT_TRUE(got.data == testutil::readFile(images() + QStringLiteral("/tree") + p));
            }
        }
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("debugfs"),
                                {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("rm /docs/indirect.bin"), copy},
                                &out),
                  0)
            << out.constData();
        ASSERT_EQ(testutil::run(QStringLiteral("debugfs"),
                                {QStringLiteral("-w"), QStringLiteral("-R"),
                                 QStringLiteral("rm /docs/nested/double-indirect.bin"), copy},
                                &out),
                  0)
            << out.constData();
        LinuxFileSys fs;
        ASSERT_TRUE(source.open(fs.volume(), copy));
        // The first path was not deleted, so only the other two are read back.
        for (const QString& p : {paths[1], paths[2]}) {
            SCOPED_TRACE(p.toStdString());
            // Unlike the check before the deletion, the entry keeps its inode number, and that
            // inode is now a deleted one. The expected bytes are still those of the source tree.
            FoundEntryRecord e = live(stats.at(p));
            e.flags = kEntryDeleted;
            e.startLocation = stats.at(p).data.front().physical;
            const Streamed got = stream(fs, e);
            EXPECT_TRUE(got.status.complete());
            EXPECT_TRUE(got.data == testutil::readFile(images() + QStringLiteral("/tree") + p));
        }
    }
}

TEST_F(ExtFileUnitsTest, EntriesWithABaseSectorAreReadInEightMiBUnits)
{
    LinuxFileSys fs;
    ASSERT_TRUE(source.open(fs.volume(), image("ext4-4k.img")));
    QFile img(image("ext4-4k.img"));
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    test_support::installFailingSource();
    std::vector<std::uint64_t> reads;
    // The callback receives byte offsets, so the expected sectors are multiplied by 512 before the
    // comparison.
    test_support::failingReads().onRead = [&](std::uint64_t offset) { reads.push_back(offset); };

    constexpr std::uint64_t kBase = 1000;
    constexpr std::uint64_t kFirstUnit = 3;
    // The entry's start is the base plus its first unit times the sectors per unit: 1000 + 3 * 8 =
    // sector 1024.
    constexpr std::uint64_t kFirstSector = kBase + kFirstUnit * 8;
    struct Case {
        std::uint64_t size;
        std::vector<std::uint64_t> readSectors;
        std::uint32_t unitSectors;
    };
    // A unit is at most 16,384 sectors (8 MiB) and shrinks to fit a smaller file. 10 MiB takes two
    // reads, at sectors 1024 and 17408; 1000 bytes round up to 2 sectors; exactly 8 MiB must not
    // cause a second, empty read.
    for (const Case& c : {Case{10u << 20, {kFirstSector, kFirstSector + 16384}, 16384},
                          Case{1000, {kFirstSector}, 2},
                          Case{8u << 20, {kFirstSector}, 16384}}) {
        SCOPED_TRACE(c.size);
        FoundEntryRecord e;
        e.attributes = kAttrFile;
        e.originRef = kBase;
        e.sectorsPerUnit = 8;
        e.startLocation = kFirstUnit;
        e.size = c.size;
        const FileUnits units = fs.GetFileUnits(e, false);
        EXPECT_EQ(units.sectorsPerUnit, c.unitSectors);
        // Cleared after GetFileUnits, so only the reads made by streaming are compared.
        reads.clear();
        const Streamed got = stream(fs, e);
        EXPECT_TRUE(got.status.complete());
        std::vector<std::uint64_t> expected;
        for (std::uint64_t s : c.readSectors)
            expected.push_back(s * 512);
        EXPECT_EQ(reads, expected);
        // The volume starts at byte 0 of the image file, so a sector times 512 is also the offset
        // in the file.
        ASSERT_TRUE(img.seek(static_cast<qint64>(kFirstSector * 512)));
        EXPECT_TRUE(got.data == img.read(static_cast<qint64>(c.size)));
    }
}

TEST_F(ExtFileUnitsTest, AnUnreadableSectorIsZerosAndCounted)
{
    LinuxFileSys fs;
    ASSERT_TRUE(source.open(fs.volume(), image("ext4-1k.img")));
    const DebugfsFile f =
        debugfsStat(image("ext4-1k.img"), {QStringLiteral("/docs/indirect.bin")}).at(QStringLiteral("/docs/indirect.bin"));
    ASSERT_GT(f.data.size(), 5u);
    QByteArray expected = testutil::readFile(images() + QStringLiteral("/tree/docs/indirect.bin"));
    // The second sector of the file's sixth block.
    const Mapped& block = f.data[5];
    test_support::installFailingSource();
    // A 1 KiB block is two sectors: block 700 would be sectors 1400 and 1401, and the odd one
    // fails.
    test_support::failingReads().failSectors(block.physical * 2 + 1);
    const Streamed got = stream(fs, live(f));
    // Only the bad sector may be lost. The other half of the block, and whatever else was read
    // along with it, must still arrive.
    EXPECT_EQ(got.status.failedReads, 1u);
    EXPECT_EQ(got.status.failedBytes, 512u);
    // The lost bytes lie at the block's logical place, not its physical one: for logical block 5
    // they are bytes 5632 to 6143 of the file.
    expected.replace(static_cast<qsizetype>(block.logical * 1024 + 512), 512, QByteArray(512, '\0'));
    EXPECT_TRUE(got.data == expected);
}

TEST_F(ExtFileUnitsTest, NtfsRecordsGoToTheNtfsReaderAndNoVolumeMeansNotOpen)
{
    LinuxFileSys closed;
    FoundEntryRecord e;
    // The id and size are plausible, so NotOpen can only come from the volume that was never
    // opened.
    e.id = 12;
    e.size = 100;
    EXPECT_EQ(closed.GetFileUnits(e, false).kind, FileUnits::Kind::NotOpen);
    LinuxFileSys fs;
    ASSERT_TRUE(source.open(fs.volume(), image("ext4-1k.img")));
    // This originRef value is a marker, not a base sector, and it takes the entry away from the
    // ext inode even though the id is still 12.
    e.originRef = kOriginNtfsRecordOnFat;
    EXPECT_EQ(fs.GetFileUnits(e, false).kind, FileUnits::Kind::Stream);
    // No record table: nothing is found.
    EXPECT_FALSE(stream(fs, e).status.found);
    // An inode that holds nothing.
    e.originRef = 0;
    // Ext numbers its inodes from 1, so 0 names none. With originRef cleared as well, the entry
    // has no other place to be read from.
    e.id = 0;
    EXPECT_EQ(fs.GetFileUnits(e, false).kind, FileUnits::Kind::NotFound);
}
