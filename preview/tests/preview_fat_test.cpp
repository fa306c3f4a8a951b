// The FAT preview reader on images made by mkfs.fat and mtools: live,
// fragmented, deleted and empty files, byte counts that end inside a
// cluster, a FAT that cannot be used, and unreadable sectors.
#include "preview/preview_files.h"
#include "preview/preview_readers.h"

#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "platform/block_device.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using preview::EntryCopy;
using preview::Extraction;
using test_support::failingReads;

// Runs the FAT preview reader over FAT12, FAT16 and FAT32 images that are built afresh for each
// test. SetUp formats an image, copies files in and deletes some in a fixed order, so that one
// live file is fragmented and one deleted file lies untouched, then reads the live files back with
// mcopy and scans the image into listing. The tests look up records there, pass them to extract()
// and compare the result with the mcopy bytes. Read failures are injected through failingReads(),
// which is shared between tests and therefore cleared before and after each one.
struct FatCase {
    const char* fatType;
    int megabytes;
    // Text handed to mkfs.fat -s. With 512-byte sectors, "2" makes clusters of 1024 bytes, "4" of
    // 2048 and "1" of 512.
    const char* sectorsPerCluster;
};

class FatPreview : public ::testing::TestWithParam<FatCase> {
protected:
    QTemporaryDir dir;
    QString image;
    std::map<QString, QByteArray> live;   // path -> bytes copied in
    QByteArray deletedData;
    CDosPartition engine;
    fattest::RecordingSink sink;
    std::vector<fattest::Listed> listing;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        test_support::installFailingSource();
        failingReads() = {};
        hooks.folder = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(hooks.folder);
        image = dir.filePath(QStringLiteral("fat.img"));
        QFile img(image);
        // The value is widened to 64 bits before the shift by 20 turns megabytes into bytes: 4
        // becomes 4194304.
        ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(qint64{GetParam().megabytes} << 20));
        img.close();
        ASSERT_TRUE(fattest::Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QString::fromLatin1(GetParam().fatType),
                                                                QStringLiteral("-s"), QString::fromLatin1(GetParam().sectorsPerCluster), image}));
        const QString src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(src + QStringLiteral("/sub"));
        auto put = [&](const QString& name, const QByteArray& data) {
            EXPECT_TRUE(testutil::writeFile(src + QLatin1Char('/') + name, data));
            EXPECT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image,
                                        {src + QLatin1Char('/') + name, QStringLiteral("::/") + name}));
        };
        // The folder has to exist in the image before put() copies anything to a path under sub/.
        ASSERT_TRUE(fattest::Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/sub")}));
        // A gap left by a deleted file makes the next large file fragmented.
        put(QStringLiteral("a.bin"), fattest::Bytes(3000, 1));
        // The gap is 9 clusters of 1024 bytes, 5 of 2048 or 18 of 512. sub/c.txt is written before
        // the gap is opened, so it stays behind it as a barrier, and the 70001 bytes of frag.dat
        // cannot fit in front of it.
        put(QStringLiteral("gap.bin"), fattest::Bytes(9000, 2));
        put(QStringLiteral("sub/c.txt"), fattest::Bytes(1025, 3));
        ASSERT_TRUE(fattest::Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/gap.bin")}));
        if (QByteArray(GetParam().fatType) == "32")
            restartFreeSearch();
        put(QStringLiteral("sub/frag.dat"), fattest::Bytes(70001, 4));
        put(QStringLiteral("empty.txt"), QByteArray());
        put(QStringLiteral("one.jpg"), fattest::Bytes(1024, 5));
        // This is the last file written, so no later copy can reuse its clusters once it is
        // deleted.
        deletedData = fattest::Bytes(20000, 6);
        put(QStringLiteral("gone.dat"), deletedData);
        ASSERT_TRUE(fattest::Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/gone.dat")}));
        for (const char* p : {"a.bin", "sub/c.txt", "sub/frag.dat", "empty.txt", "one.jpg"})
            live[QString::fromLatin1(p)] = mcopyOut(QString::fromLatin1(p));
        // Selecting the volume and scanning come after the last change to the image, so the
        // listing shows the final state, deletions included.
        fattest::SelectImageVolume(image);
        listing = fattest::QuickScanImage(engine, sink, image);
    }

    void TearDown() override { failingReads() = {}; }

    // mtools looks for free clusters from the FAT32 information sector's
    // hint: pointing it at the first cluster makes the next file take the gap.
    void restartFreeSearch()
    {
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::ReadWrite));
        // mkfs.fat puts the information sector at sector 1, and the next-free hint lies at offset
        // 0x1EC in it: byte 512 + 492 = 1004. The hint is a little-endian 32-bit number, and data
        // clusters are numbered from 2.
        ASSERT_TRUE(img.seek(512 + 0x1EC));
        const char first[4] = {2, 0, 0, 0};
        ASSERT_EQ(img.write(first, 4), 4);
    }

    QByteArray mcopyOut(const QString& path)
    {
        QByteArray out;
        // The target "-" sends the file to standard output, where run() collects it in out.
        EXPECT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-n"), QStringLiteral("-i"), image,
                                                           QStringLiteral("::/") + path, QStringLiteral("-")},
                                &out),
                  0);
        return out;
    }

    const fattest::Listed* find(const QString& path) const
    {
        // The first entry with an equal path wins. The pointer leads into listing and holds only
        // while that vector is unchanged; an unknown path gives null, so callers check before use.
        for (const fattest::Listed& l : listing)
            if (l.path == path)
                return &l;
        return nullptr;
    }

    QByteArray extract(const FoundEntryRecord& record, std::uint64_t count, Extraction* result = nullptr,
                       const QString& name = QStringLiteral("file.bin"))
    {
        const Extraction x = preview::ExtractFoundFile(engine, EntryCopy{record, name}, count, counter, hooks);
        EXPECT_TRUE(x.created);
        EXPECT_TRUE(x.path.startsWith(hooks.folder));
        if (result)
            *result = x;
        return testutil::readFile(x.path);
    }
};

TEST_P(FatPreview, LiveFilesEqualWhatMcopyGives)
{
    for (const auto& [path, data] : live) {
        SCOPED_TRACE(path.toStdString());
        const fattest::Listed* l = find(path);
        // The lookup may have given null for an empty file, so this branch comes before the check
        // of l and builds its own record.
        if (data.isEmpty()) {
            // Files of size 0 are not listed; their record still gives an empty file.
            FoundEntryRecord empty;
            empty.id = 77;
            Extraction x;
            EXPECT_EQ(extract(empty, 0, &x), QByteArray());
            EXPECT_TRUE(x.complete);
            continue;
        }
        ASSERT_NE(l, nullptr) << fattest::Describe(listing);
        Extraction x;
        EXPECT_EQ(extract(l->record, l->record.size, &x), data);
        EXPECT_TRUE(x.complete);
        EXPECT_EQ(x.unreadableSectors, 0u);
    }
    // The fragmented file really lies in two pieces.
    const fattest::Listed* frag = find(QStringLiteral("sub/frag.dat"));
    ASSERT_NE(frag, nullptr);
    FoundEntryRecord r = frag->record;
    // This proves the setup worked: with a single run, the tests that rely on the gap would pass
    // without following the FAT chain at all.
    EXPECT_GT(engine.GetFileUnits(r, false).runs.size(), 1u);
}

TEST_P(FatPreview, ByteCountsCutInsideACluster)
{
    const fattest::Listed* frag = find(QStringLiteral("sub/frag.dat"));
    ASSERT_NE(frag, nullptr);
    const QByteArray whole = live[QStringLiteral("sub/frag.dat")];
    // 1025 and 9217 end one byte into a new sector. 9217 is 9 * 1024 + 1 and 18 * 512 + 1, so on
    // FAT12 and FAT32 it is also one byte more than the gap holds. 70000 drops just the last byte
    // of the file.
    for (std::uint64_t count : {std::uint64_t{1}, std::uint64_t{1000}, std::uint64_t{1025}, std::uint64_t{9217},
                                std::uint64_t{70000}}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(extract(frag->record, count), whole.left(static_cast<qsizetype>(count)));
    }
    // A count beyond the chain ends the file with the chain.
    Extraction x;
    // Only the first 70001 bytes are compared, so bytes from the rest of the last cluster may
    // follow them without failing the test.
    EXPECT_EQ(extract(frag->record, whole.size() + 5000, &x).left(whole.size()), whole);
}

TEST_P(FatPreview, DeletedFileIsReadAsConsecutiveClusters)
{
    const fattest::Listed* gone = nullptr;
    // The entry is matched by size because deletion on FAT overwrites the first character of the
    // name. 20000 bytes tells it apart from the deleted gap.bin with its 9000.
    for (const fattest::Listed& l : listing)
        if (l.deleted && !l.folder && l.size == static_cast<std::uint64_t>(deletedData.size()))
            gone = &l;
    ASSERT_NE(gone, nullptr) << fattest::Describe(listing);
    EXPECT_EQ(extract(gone->record, gone->record.size), deletedData);
    // A live, fragmented file read as consecutive clusters when marked
    // deleted gives what follows its first piece, not its chain.
    const fattest::Listed* frag = find(QStringLiteral("sub/frag.dat"));
    FoundEntryRecord asDeleted = frag->record;
    // The flag is set on a copy of the record. The size and start stay the same, so any difference
    // in the bytes comes from how the clusters are found.
    asDeleted.flags |= kEntryDeleted;
    EXPECT_NE(extract(asDeleted, asDeleted.size), live[QStringLiteral("sub/frag.dat")]);
}

TEST_P(FatPreview, UnreadableSectorsAreZerosAndCounted)
{
    const fattest::Listed* frag = find(QStringLiteral("sub/frag.dat"));
    ASSERT_NE(frag, nullptr);
    FoundEntryRecord r = frag->record;
    const FileUnits units = engine.GetFileUnits(r, false);
    ASSERT_FALSE(units.runs.empty());
    // The second sector of the file's second cluster.
    const std::uint64_t second = units.runs[0].units > 1 ? units.runs[0].firstSector + units.sectorsPerUnit
                                                         : units.runs[1].firstSector;
    // If the first run is a single cluster, the second cluster is the start of the next run. With
    // one sector per cluster, adding 1 lands on the third cluster instead, which matches the
    // expected offset below as long as that cluster follows directly.
    failingReads().failSectors(units.sectorBase + second + 1);
    Extraction x;
    const QByteArray got = extract(frag->record, frag->record.size, &x);
    QByteArray expected = live[QStringLiteral("sub/frag.dat")];
    const qsizetype clusterBytes = static_cast<qsizetype>(units.sectorsPerUnit) * 512;
    // The zeroed range starts at byte 1536 on FAT12, 2560 on FAT16 and 1024 on FAT32. The length
    // is unchanged, so the bytes after the bad sector must keep their place.
    expected.replace(clusterBytes + 512, 512, QByteArray(512, '\0'));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(x.unreadableSectors, 1u);
    // A file of full length still counts as incomplete once a sector in it could not be read.
    EXPECT_FALSE(x.complete);
}

// FAT types differ by cluster count. Before the metadata is taken off, the images hold 4096, 10240
// and 81920 clusters; FAT32 needs more than the 65524 that FAT16 can have. The type also names the
// test, as in FAT12.
INSTANTIATE_TEST_SUITE_P(Types, FatPreview,
                         ::testing::Values(FatCase{"12", 4, "2"}, FatCase{"16", 20, "4"}, FatCase{"32", 40, "1"}),
                         [](const auto& info) { return std::string("FAT") + info.param.fatType; });

} // namespace
